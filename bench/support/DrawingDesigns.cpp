/*
 * Writes the sequin grid as a DST file and opens compiled designs, ending the benchmark at the
 * first step that fails.
 */
#include "DrawingDesigns.h"

#include "BenchBasics.h"
#include "design-gen/SampleDesigns.h"
#include "design-gen/SampleShapes.h"
#include "design/DesignReplace.h"

#include <fcntl.h>

namespace benchsupport {

EncodedStitchFile WriteSequinGridDst(const char* bench, const std::string& path, int sequins,
                                     int columns) {
    // Spacing and block count are fixed here, so callers vary only the size of the grid.
    const SequinDesign design{"BENCH", SequinGrid(sequins, columns, GRID_SPACING, GRID_BLOCKS)};
    EncodedStitchFile stitch = EncodeSequinStitchFile(design, StitchKind::DST);
    CheckBench(bench, WriteStitchFile(path, stitch));
    return stitch;
}

UniqueFd OpenCompiledDesign(const char* bench, const std::string& path, DesignHeader& header) {
    DesignResult result;
    UniqueFd fd = OpenDesignPath(path, O_RDONLY, result);
    // Checked before the descriptor is used for the header.
    CheckBench(bench, result);
    CheckBench(bench, ReadDesignHeader(fd.Get(), header));
    return fd;
}

} // namespace benchsupport
