/*
 * Timing and checking helpers whose two checks both end in FailBench, so a caller that gets
 * control back holds a good result or a usable scratch path.
 */
#include "BenchBasics.h"

#include <cstdio>
#include <cstdlib>

namespace benchsupport {

double SecondsSince(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void FailBench(const char* bench, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", bench, what.c_str());
    std::exit(1);
}

void CheckBench(const char* bench, const DesignResult& result) {
    if (!result.ok)
        FailBench(bench, result.Describe());
}

std::string ScratchPathOf(const char* bench, const ScratchFolder& scratch) {
    if (!scratch.Ok())
        FailBench(bench, scratch.Error());
    return scratch.Path();
}

} // namespace benchsupport
