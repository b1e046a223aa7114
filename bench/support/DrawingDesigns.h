// The large designs the drawing benchmarks draw: grids of sequins 1 mm apart
// in ten colour blocks, written as DST stitch files, and the compiled
// designs made of them opened as a load opens them.
#pragma once

#include "design/CompiledDesign.h"
#include "design/DesignFileIO.h"
#include "design-gen/SequinStitchWriter.h"

#include <string>

namespace benchsupport {

inline constexpr int GRID_SPACING = 10; // 0.1 mm
inline constexpr int GRID_BLOCKS = 10;

// `sequins` sequins in rows of `columns`, as a DST file at `path`; a file
// that cannot be written ends the benchmark `bench`.
EncodedStitchFile WriteSequinGridDst(const char* bench, const std::string& path, int sequins,
                                     int columns);

// The compiled design at `path`, open for reading, with its header read;
// a failure ends the benchmark `bench`.
UniqueFd OpenCompiledDesign(const char* bench, const std::string& path, DesignHeader& header);

} // namespace benchsupport
