// A design as "&Design Load" would see it, without touching the file: a
// compiled design is read where it is; a stitch file is compiled into a
// private temporary folder first. The process-wide run settings are those of
// program start with the design's header (or the fresh settings of a newly
// compiled design) applied, and the statistics walk has run.
#pragma once

#include "DesignFileIO.h"
#include "DesignResult.h"
#include "DesignStatistics.h"

#include <string>

// A private folder under $TMPDIR (or /tmp), removed with its contents.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when the folder could not be created.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

struct LoadedDesign {
    ScratchFolder scratch; // holds the compiled copy of a stitch file
    UniqueFd fd;           // the compiled design, open for reading
    std::string kind;      // "DST", "DSB" or "compiled"
    DesignStatistics stats;
};

// Opens `path` as a load does; refuses what compile and the load refuse.
DesignResult LoadDesignForTools(const std::string& path, LoadedDesign& design);

// True when both paths name the same existing file.
bool IsSameFile(const std::string& a, const std::string& b);
