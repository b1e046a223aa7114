// A design as "&Design Load" would see it, without touching the file: a
// compiled design is read where it is; a stitch file is compiled into a
// private temporary folder first. The process-wide run settings are those of
// program start with the design's header (or the fresh settings of a newly
// compiled design) applied, and the statistics walk has run.
#pragma once

#include "design/CompiledDesign.h"
#include "design/DesignFileIO.h"
#include "design/DesignResult.h"
#include "run/DesignStatistics.h"
#include "cli/ScratchFolder.h"

#include <string>

struct LoadedDesign {
    ScratchFolder scratch;    // holds the compiled copy of a stitch file
    std::string compiledPath; // the compiled design read (the input itself or the copy)
    UniqueFd fd;              // the compiled design, open for reading
    std::string kind;         // "DST", "DSB" or "compiled"
    DesignHeader header;      // as read from the compiled design
    DesignStatistics stats;
};

// Where the compiled design is read: the input itself when it is one, or
// always a copy in the scratch folder (a tool that transforms it).
enum class DesignCopy { WhenCompiling, Always };

// Opens `path` as a load does; refuses what compile and the load refuse.
DesignResult LoadDesignForTools(const std::string& path, LoadedDesign& design,
                                DesignCopy copy = DesignCopy::WhenCompiling);
