// What the design benchmarks measure against: a plain copy of a file through
// the same buffered blocks, sync and rename as the design code, and the
// process's peak memory.
#pragma once

#include <string>

namespace benchsupport {

// Copies `in` to `out` through the same buffered blocks and sync as a conversion.
bool CopyFile(const std::string& in, const std::string& out);

// The process's peak resident memory in KiB (VmHWM), or -1.
long PeakResidentKb();

} // namespace benchsupport
