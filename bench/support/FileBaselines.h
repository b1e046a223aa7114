// What the design benchmarks measure against: a plain copy of a file through
// the same buffered blocks, sync and rename as the design code, and the
// process's peak memory.
#pragma once

#include <functional>
#include <string>

namespace benchsupport {

// Copies `in` to `out` through the same buffered blocks and sync as a conversion.
bool CopyFile(const std::string& in, const std::string& out);

// The process's peak resident memory in KiB (VmHWM), or -1.
long PeakResidentKb();

// Best time and peak memory of `repetitions` runs of this program as a
// child ("--child WHAT A B"), each in its own process so that memory
// readings do not carry over. A child prints "seconds peakKb"; a failed run
// ends the benchmark with a message naming `bench`. `afterRun` (may be
// empty) runs after each child, e.g. to measure and remove its output.
struct ChildMeasure {
    double seconds = 1e9;
    long peakKb = 0;
};
ChildMeasure BestOfChildRuns(const char* bench, int repetitions, const std::string& what,
                             const std::string& a, const std::string& b,
                             const std::function<void()>& afterRun = {});

// The child's side: times `work`, prints "seconds peakKb" for the parent and
// returns the child's exit status (0 when `work` succeeded).
int TimeChildRun(const std::function<bool()>& work);

} // namespace benchsupport
