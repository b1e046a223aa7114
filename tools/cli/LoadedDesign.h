// A design as "&Design Load" would see it, without touching the file: a
// compiled design is read where it is; a stitch file is compiled into a
// private temporary folder first. The process-wide run settings are those of
// program start with the design's header (or the fresh settings of a newly
// compiled design) applied, and the statistics walk has run.
#pragma once

#include "design/CompiledDesign.h"
#include "design/DesignFileIO.h"
#include "design/DesignResult.h"
#include "design/StitchFile.h"
#include "run/DesignStatistics.h"
#include "scratch/ScratchFolder.h"

#include <string>

// The prefix of the tools' scratch folders under $TMPDIR.
inline constexpr const char* CLI_SCRATCH_PREFIX = "tessaro-cli";

struct LoadedDesign {
    explicit LoadedDesign(ScratchPlace place = ScratchPlace::Base)
        : scratch(CLI_SCRATCH_PREFIX, place) {}

    ScratchFolder scratch;    // holds the compiled copy of a stitch file
    std::string compiledPath; // the compiled design read (the input itself or the copy)
    UniqueFd fd;              // the compiled design, open for reading
    std::string kind;         // "DST", "DSB" or "compiled"
    std::string kindReason;   // why that kind: "byte 256 holds 100", "byte 512 is 0xE0", ...
    bool compiledInput = false;
    StitchConversion stitch; // for a stitch file: the decoding as it went
    DesignHeader header;     // as read from the compiled design
    DesignStatistics stats;
};

// Where the compiled design is read: the input itself when it is one, or
// always a copy in the scratch folder (a tool that transforms it).
enum class DesignCopy { WhenCompiling, Always };

// Opens `path` as a load does; refuses what compile and the load refuse.
// A file without its end code is refused unless `acceptUnterminated`, with a
// message that names --accept-unterminated. A ".dsb" file read as DST is
// said on standard error.
DesignResult LoadDesignForTools(const std::string& path, LoadedDesign& design,
                                DesignCopy copy = DesignCopy::WhenCompiling,
                                bool acceptUnterminated = false);

// One line on standard error when a ".dsb" file was read as DST.
void ReportStitchKindDoubt(const std::string& path, const StitchConversion& stitch);

// The refusal of a file without its end code, with the option that takes it.
DesignResult WithUnterminatedHint(const StitchConversion& stitch, DesignResult result);
