// Replacing a design file by a working file without ever leaving the operator
// with neither: the working file is written in the design's own folder (same
// file system), flushed to disk, and renamed over the design in one step.
#pragma once

#include "design/CompiledDesign.h"
#include "design/DesignFileIO.h"
#include "design/DesignResult.h"

#include <functional>
#include <string>

inline constexpr const char* CONVERSION_WORKING_FILE = "machine.dat";
inline constexpr const char* REPEAT_WORKING_FILE = "comfile.dat";

// Fills the empty working file; the writer is flushed afterwards.
using WorkingFileWriter = std::function<DesignResult(BufferedWriter& out)>;

// Writes `workingName` (empty: a unique temporary name) in the folder of
// `targetPath` through `writer`, syncs it and renames it over `targetPath`.
// On any failure the working file is removed and `targetPath` keeps its bytes.
DesignResult ReplaceFileAtomically(const std::string& targetPath, const std::string& workingName,
                                   const WorkingFileWriter& writer);

// The folder part of a path ("." for a bare name) and the name part.
std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

// Compiles the stitch file at `path` in place through machine.dat in its
// folder. Refused input leaves the file as it was.
CompiledConversion CompileDesignInPlace(const std::string& path);

struct DesignExport {
    DesignResult result;
    bool wasCompiled = false;
    StitchKind kind = StitchKind::DST;
};

// Writes to `outPath` the compiled design that loading `inPath` gives: the
// conversion of a stitch file, or a byte copy of a compiled one (checked
// first). `inPath` is only read; on refusal nothing is left at `outPath`.
DesignExport ExportCompiledDesign(const std::string& inPath, const std::string& outPath);
