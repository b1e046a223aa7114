/*
 * Passes failure messages to one process-wide reporter, guarded by a mutex because it may be set
 * and called on different threads.
 */
#include "link/CommFailureReporter.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_reporterMutex;
CommFailureReporter g_reporter;

} // namespace

void SetCommFailureReporter(CommFailureReporter reporter) {
    std::lock_guard<std::mutex> lock(g_reporterMutex);
    g_reporter = std::move(reporter);
}

void ReportCommFailure(const std::string& message) {
    CommFailureReporter reporter;
    {
        std::lock_guard<std::mutex> lock(g_reporterMutex);
        // Copied so the call runs unlocked; a reporter may then call SetCommFailureReporter
        // without deadlock.
        reporter = g_reporter;
    }
    if (reporter) {
        reporter(message);
    } else {
        std::fprintf(stderr, "tessaro: %s\n", message.c_str());
    }
}
