/*
 * Passes link notices to the installed sink, or to standard error without one. The sink is copied
 * under the mutex but called unlocked, so it may itself replace the sink without deadlock.
 */
#include "link/LinkNotice.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_sinkMutex;
LinkNoticeSink g_sink;

} // namespace

void SetLinkNoticeSink(LinkNoticeSink sink) {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_sink = std::move(sink);
}

void ReportLinkNotice(const std::string& message) {
    LinkNoticeSink sink;
    {
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        sink = g_sink;
    }
    if (sink)
        sink(message);
    else
        std::fprintf(stderr, "tessaro: %s\n", message.c_str());
}
