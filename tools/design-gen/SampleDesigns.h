// The sample designs with sequins that tessaro-design-gen writes: a handful
// of DST and DSB files, from a few hundred to 20,000 sequins in several
// colour blocks, each within the machine's work area (340 x 400 mm).
// Deterministic: the same bytes on every run.
#pragma once

#include "design/DesignResult.h"
#include "design-gen/SequinStitchWriter.h"

#include <string>
#include <vector>

struct SampleDesign {
    std::string fileName; // e.g. "sample-star.dst"
    StitchKind kind;
    std::string description;
    SequinDesign design;
};

// The catalogue, in the order the files are written.
std::vector<SampleDesign> SampleDesigns();

struct WrittenSample {
    std::string path;
    std::string fileName;
    StitchKind kind = StitchKind::DST;
    std::string description;
    std::int32_t sequins = 0;      // sequin drops: the records of the compiled design
                                   // without an event flag, its first record included
    std::int32_t colourBlocks = 0; // 1 + colour changes
    std::int32_t longMoves = 0;    // moves a run sends with the long flag
    StitchPoint min, max;          // extents in 0.1 mm, the first sequin at the origin
};

// Writes every sample design into `folder` (created if missing), each file
// replaced in one step. `written` receives what was written, in order.
DesignResult WriteSampleDesigns(const std::string& folder, std::vector<WrittenSample>& written);

// Writes one encoded stitch file to `path`, replacing it in one step.
DesignResult WriteStitchFile(const std::string& path, const EncodedStitchFile& file);
