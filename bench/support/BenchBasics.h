// What every design benchmark does the same way: its clock, ending the
// benchmark on a failure ("bench-NAME: what went wrong" on standard error,
// status 1), and its scratch folder.
#pragma once

#include "design/DesignResult.h"
#include "scratch/ScratchFolder.h"

#include <chrono>
#include <string>

namespace benchsupport {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point since);

[[noreturn]] void FailBench(const char* bench, const std::string& what);
// Ends the benchmark when `result` is a failure.
void CheckBench(const char* bench, const DesignResult& result);

// The path of `scratch`, or the end of the benchmark when it could not be made.
std::string ScratchPathOf(const char* bench, const ScratchFolder& scratch);

} // namespace benchsupport
