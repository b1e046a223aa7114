// Replacing a design file by a working file without ever leaving the operator
// with neither: the working file is written without a name in the design's
// own folder (same file system), flushed to disk, and renamed over the design
// in one step. A design that is a symbolic link has its target replaced; the
// link stays.
#pragma once

#include "design/CompiledDesign.h"
#include "design/DesignFileIO.h"
#include "design/DesignResult.h"

#include <functional>
#include <string>

// The system's names for the working files of a conversion and of the repeat
// step. They name the working file in messages; on disk it has no name of
// its own until it replaces the design (see WorkingFile.h).
inline constexpr const char* CONVERSION_WORKING_FILE = "machine.dat";
inline constexpr const char* REPEAT_WORKING_FILE = "comfile.dat";

// Fills the empty working file; the writer is flushed afterwards.
using WorkingFileWriter = std::function<DesignResult(BufferedWriter& out)>;

// The file a replacement of `path` lands on: `path` itself, or the end of the
// chain of symbolic links it starts (which need not exist yet).
DesignResult ResolveLinkTarget(const std::string& path, std::string& target);

// Writes a working file in the folder of `targetPath` (of its link target)
// through `writer`, syncs it and renames it over the target. On any failure
// nothing is left behind and the target keeps its bytes. `workingName` is
// what messages call the working file. `outputFault`, when given, says
// whether a failure lies with the output (not with what the writer read).
DesignResult ReplaceFileAtomically(const std::string& targetPath, const std::string& workingName,
                                   const WorkingFileWriter& writer, bool* outputFault = nullptr);

// Writes an output the user named. A regular file (or none) is replaced in
// one step as above, a symbolic link in its target; a device or a FIFO is
// written in place (once the whole content is known), never replaced; a
// folder or a socket is refused.
DesignResult WriteOutputFile(const std::string& outPath, const WorkingFileWriter& writer,
                             bool* outputFault = nullptr);

// The folder part of a path ("." for a bare name) and the name part.
std::string FolderOf(const std::string& path);
std::string BaseNameOf(const std::string& path);

struct DesignCompile : CompiledConversion {
    std::string keptOriginal; // where the stitch file's bytes were kept
};

// Compiles the stitch file at `path` in place: its bytes are kept first
// under tessaro-originals/ beside it (KeptOriginal.h), then the compiled
// design replaces it under its name. Refused input leaves the file as it
// was; a kept original itself is never compiled in place.
DesignCompile CompileDesignInPlace(const std::string& path,
                                   const StitchDecodeOptions& options = {});

// Compiles the stitch file `stitchPath` into `designPath` (replaced in one
// step); `stitchPath` is only read.
DesignCompile CompileDesignTo(const std::string& stitchPath, const std::string& designPath,
                              const StitchDecodeOptions& options = {});

// Compiles the stitch file `stitchPath` into a private file without a name
// under $TMPDIR, for a stitch file that cannot be compiled in place (read-only
// media); `design` receives it, open for reading and writing. `stitchPath`
// is only read, and nothing is kept.
DesignCompile CompileDesignPrivately(const std::string& stitchPath,
                                     const StitchDecodeOptions& options, UniqueFd& design);

struct DesignExport {
    DesignResult result;
    std::string file; // on failure: the file the message is about
    bool wasCompiled = false;
    StitchKind kind = StitchKind::DST;
    StitchConversion stitch; // for a stitch input: the decoding as it went
};

// Writes to `outPath` (WriteOutputFile) the compiled design that loading
// `inPath` gives: the conversion of a stitch file, or a byte copy of a
// compiled one (checked first). `inPath` is only read; on refusal nothing is
// left at `outPath`.
DesignExport ExportCompiledDesign(const std::string& inPath, const std::string& outPath,
                                  const StitchDecodeOptions& options = {});
