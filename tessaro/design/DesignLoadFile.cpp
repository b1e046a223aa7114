/*
 * Turns the path a user chose into a design the load can open, compiling a stitch file on the way.
 * A compiled design returns after its frame check. A stitch file is compiled in place, or into a
 * private copy when the folder it really lies in refuses writing. A kept original leads to the
 * design it belongs to, which is compiled again only when nothing exists under that name. Compile
 * outcomes pass through TakeCompile, which turns them into a result, notices or a question;
 * designPath must be set before it runs, since its texts name that path.
 */
#include "design/DesignLoadFile.h"

#include "design/CompiledDesign.h"
#include "design/DesignReplace.h"
#include "design/KeptOriginal.h"
#include "design/WorkingFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The result is copied even when a question is raised, so an unterminated file still counts as
// failed until the caller asks again. Notices are added only after a successful compile.
void TakeCompile(DesignLoadFile& load, const DesignCompile& compiled) {
    load.stitch = compiled.stitch;
    load.result = compiled.result;
    if (!compiled.result.ok) {
        if (compiled.stitch.endCodeMissing) {
            load.askUnterminated = true;
            load.question = "The design " + load.designPath +
                            " is damaged: " + DescribeUnterminated(compiled.stitch.unterminated) +
                            ". Load the design as it stands, up to that record?";
        }
        return;
    }
    load.compiledNow = true;
    load.keptOriginal = compiled.keptOriginal;
    if (compiled.stitch.kindReason == StitchKindReason::DsbName)
        load.notices.push_back("The design was read as " + DescribeStitchKind(compiled.stitch) +
                               ".");
    if (compiled.stitch.kindReason == StitchKindReason::DstDespiteDsbName)
        load.notices.push_back("The design " + load.designPath + " was " +
                               DescribeDstDespiteDsbName(compiled.stitch) + ".");
}

// False when the folder's file system is read-only or its permissions
// refuse new files.
bool FolderTakesWriting(const std::string& folder) {
    // Other errors, ENOENT say, count as writable: the in-place compile then runs and reports the
    // real cause instead of a read-only notice.
    return ::access(folder.c_str(), W_OK) == 0 || (errno != EROFS && errno != EACCES);
}

} // namespace

DesignLoadFile PrepareDesignForLoad(const std::string& chosenPath,
                                    const StitchDecodeOptions& options) {
    DesignLoadFile load;
    load.designPath = chosenPath;
    SweepStaleWorkingFiles(FolderOf(chosenPath));
    UniqueFd chosen = OpenDesignInput(chosenPath, load.result);
    if (!load.result.ok)
        return load;
    if (IsCompiledDesign(chosen.Get())) {
        // A stitch file whose header happens to hold 100 at byte 256 must
        // not be worked, nor have its header rewritten at close.
        load.result = CheckCompiledFrame(chosen.Get());
        return load;
    }
    // The compile functions open the file again by its path, so this descriptor is no longer
    // needed.
    chosen.Reset();

    std::string target;
    // Both tests below need the real file: a link elsewhere to a kept original is still a kept
    // original, and a replacement lands in the target's folder, not the link's.
    load.result = ResolveLinkTarget(chosenPath, target);
    if (!load.result.ok)
        return load;
    if (!IsKeptOriginal(target)) {
        if (!FolderTakesWriting(FolderOf(target))) {
            TakeCompile(load, CompileDesignPrivately(chosenPath, options, load.privateDesign));
            if (load.result.ok)
                load.notices.push_back(
                    chosenPath + " is on read-only media: it stays the stitch file it is, and "
                                 "is loaded from a private compiled copy, so the settings are "
                                 "not kept with it and the repeat step cannot rebuild it.");
            load.keptOriginal.clear();
            return load;
        }
        TakeCompile(load, CompileDesignInPlace(chosenPath, options));
        return load;
    }

    // A kept original stays as it is: its design is loaded, or made from it
    // when it is gone.
    const std::string design = DesignOfKeptOriginal(target);
    load.designPath = design;
    DesignResult opened;
    UniqueFd existing = OpenDesignInput(design, opened);
    if (existing.IsOpen()) {
        if (!IsCompiledDesign(existing.Get())) {
            load.result = DesignResult::Fail(
                chosenPath + " is the original tessaro kept of " + design +
                ", which is now a stitch file of its own: load that one, or move it away to "
                "compile the kept original again");
            return load;
        }
        load.notices.push_back(chosenPath + " is the original tessaro kept of " + design +
                               ": that compiled design is loaded, and the original stays as it "
                               "is.");
        return load;
    }
    struct stat st {};
    // Only ENOENT means the design is gone. lstat does not follow links, so a dangling link counts
    // as present, and the reason the open failed is returned rather than compiling over something
    // that exists.
    if (::lstat(design.c_str(), &st) == 0 || errno != ENOENT) {
        load.result = opened;
        return load;
    }
    TakeCompile(load, CompileDesignTo(chosenPath, design, options));
    if (load.result.ok)
        load.notices.push_back(chosenPath + " is the original tessaro kept of " + design +
                               ", which was missing: it was compiled again from the original, "
                               "which stays as it is.");
    return load;
}
