/*
 * Produces compiled designs and other output files by writing the whole content to a working file
 * first and touching the destination last. Public functions resolve links and open the input, then
 * pass a writer callback down: ReplaceResolved renames the finished file over a regular target,
 * while StreamInto copies a finished scratch file into a device or FIFO. Stitch input goes through
 * WriteCheckedCompiledDesign, so a design that fails its check stops before either step. An
 * outputFault flag travels with the callbacks and tells a failure of the destination from one of
 * the input.
 */
#include "design/DesignReplace.h"

#include "design/DesignInput.h"
#include "design/KeptOriginal.h"
#include "design/SourceSnapshot.h"
#include "design/MoveListReader.h"
#include "design/WorkingFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Counts the paths looked at, so a chain of 39 links to a file still resolves and one of 40 fails.
// A loop such as a to b to a ends here too, with ELOOP.
constexpr int MAX_LINK_HOPS = 40;

std::string Errno(int error) {
    return std::strerror(error);
}

// Compares device and inode after following links, so hard links and symbolic links to one file
// match however the paths are spelled. If either path cannot be examined, a not yet existing
// output for instance, the answer is false.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

DesignResult CopyFileContents(int inFd, BufferedWriter& out) {
    BufferedReader in(inFd, 0);
    std::vector<std::uint8_t> block(DESIGN_IO_BLOCK);
    for (;;) {
        const std::size_t got = in.Read(block.data(), block.size());
        // Must come before the test for zero bytes: a failed read also returns a short count and
        // would pass for the end of the file, leaving a truncated copy that looks complete.
        if (!in.Error().ok)
            return in.Error();
        if (got == 0)
            return DesignResult::Ok();
        if (!out.Write(block.data(), got))
            return out.Error();
    }
}

// Writes the compiled design of a stitch file and reads it back through the
// same check a compiled input gets, so that a design the load would refuse
// never replaces anything. A fault found in a record is named by the stitch
// record that ends its move: the offset the user can find in their file.
// The stitch file must still hold, once the design is written, what it held
// when the compile began.
CompiledConversion WriteCheckedCompiledDesign(int stitchFd, BufferedWriter& out,
                                              const StitchDecodeOptions& options) {
    SourceSnapshot snapshot;
    CompiledConversion written;
    written.result = TakeSourceSnapshot(stitchFd, snapshot);
    if (!written.result.ok)
        return written;
    written = WriteCompiledDesign(stitchFd, out, options);
    if (!written.result.ok)
        return written;
    // The check below reads through the descriptor, not through the writer's memory; without this
    // flush the last partial block would be missing from what it sees.
    if (!out.Flush()) {
        written.result = out.Error();
        return written;
    }
    // Comes before the design check, so that a stitch file altered during the compile is reported
    // as changed and not as a faulty record.
    written.result = CheckSourceUnchanged(stitchFd, snapshot);
    if (!written.result.ok)
        return written;
    written.result = CheckCompiledDesign(out.Fd());
    // Turns an offset in the compiled design into one in the stitch file. The division drops the
    // position within a record: a fault anywhere in the third move record gives index 2, and
    // StitchOffsetOfRecord looks that up. Offsets before the move list belong to no record and
    // stay as they are.
    if (!written.result.ok && written.result.offset >= MOVE_LIST_OFFSET)
        written.result.offset =
            StitchOffsetOfRecord(stitchFd, written.kind,
                                 (written.result.offset - MOVE_LIST_OFFSET) /
                                     static_cast<std::int64_t>(MOVE_RECORD_SIZE));
    return written;
}

std::string ScratchBase() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return base && *base ? base : "/tmp";
}

// Runs `writer` into `fd` and flushes it. On a failure of the writer,
// `outputFault` says whether the output (not the input) failed; a failed
// flush leaves it as the caller set it.
DesignResult WriteWhole(int fd, const WorkingFileWriter& writer, bool& outputFault) {
    BufferedWriter out(fd);
    DesignResult result = writer(out);
    if (!result.ok) {
        // The writer returns one result for both sides, so the output's own error state decides. A
        // refused design or an unreadable input leaves that state ok and is blamed on the input.
        outputFault = !out.Error().ok;
        return result;
    }
    if (!out.Flush())
        return out.Error();
    return result;
}

// The replacement proper, on a target whose links are resolved.
// `beforeReplace` runs once the working file is whole, just before the
// rename; a failure there abandons the replacement.
DesignResult ReplaceResolved(const std::string& target, const WorkingFileWriter& writer,
                             const std::function<DesignResult()>& beforeReplace,
                             bool& outputFault) {
    // Failures before the writer runs, such as a folder as target or no room for a working file,
    // lie with the output. WriteWhole changes this only when the writer fails, so a failed rename
    // is still an output fault.
    outputFault = true;
    const std::string folder = FolderOf(target);
    struct stat previous {};
    const bool exists = ::stat(target.c_str(), &previous) == 0;
    if (exists && S_ISDIR(previous.st_mode))
        return DesignResult::Fail(target + " is a folder");
    SweepStaleWorkingFiles(folder);
    DesignResult result;
    // A new file gets the permissions the umask leaves; a replacement keeps
    // those of the file it replaces.
    const bool keepMode = exists && S_ISREG(previous.st_mode);
    WorkingFile working = WorkingFile::Create(folder, 0666, result);
    if (!result.ok)
        return result;
    // Done before the rename, while the file is not yet visible under the target's name. The mask
    // drops the file type: 0100644 becomes 0644. Unlike the mode given at creation, fchmod is not
    // cut by the umask.
    if (keepMode)
        ::fchmod(working.Fd(), previous.st_mode & 07777);

    result = WriteWhole(working.Fd(), writer, outputFault);
    if (!result.ok)
        return result;
    // Callers with nothing to do at this point pass nullptr, which makes an empty function that
    // must not be called.
    if (beforeReplace) {
        result = beforeReplace();
        if (!result.ok) {
            outputFault = false;
            return result;
        }
    }
    return working.ReplaceTarget(target);
}

// Writes the whole content into an unnamed scratch file first, so a refused
// input writes nothing, then streams it into the device or FIFO.
DesignResult StreamInto(const std::string& target, const WorkingFileWriter& writer,
                        bool& outputFault) {
    outputFault = true;
    DesignResult result;
    WorkingFile scratch = WorkingFile::Create(ScratchBase(), 0600, result);
    if (!result.ok) {
        result.message =
            "TMPDIR " + ScratchBase() + " cannot hold a working file: " + result.message;
        return result;
    }
    result = WriteWhole(scratch.Fd(), writer, outputFault);
    if (!result.ok)
        return result;
    int fd;
    do {
        // There is no O_CREAT, as the target was found to exist. Opening a FIFO waits until a
        // reader opens it, and a signal can interrupt that wait, hence the retry. O_NOCTTY keeps a
        // terminal from becoming the controlling one.
        fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return DesignResult::Fail("cannot open " + target + ": " + Errno(errno));
    UniqueFd device(fd);
    BufferedReader in(scratch.Fd(), 0);
    std::vector<std::uint8_t> block(DESIGN_IO_BLOCK);
    std::int64_t written = 0;
    for (;;) {
        const std::size_t got = in.Read(block.data(), block.size());
        if (!in.Error().ok)
            return in.Error();
        if (got == 0)
            break;
        // A device or FIFO may take less than it is offered. If it takes 4096 of 65536 bytes, the
        // next round offers the remaining 61440 from position 4096.
        for (std::size_t done = 0; done < got;) {
            const ssize_t n = ::write(device.Get(), block.data() + done, got - done);
            if (n < 0 && errno == EINTR)
                continue;
            // A write of zero bytes sets no errno and would repeat forever, so it is reported as a
            // full device. The count of bytes already delivered goes along as the offset.
            if (n <= 0)
                return DesignResult::Fail(
                    "cannot write " + target + ": " + Errno(n < 0 ? errno : ENOSPC), written);
            done += static_cast<std::size_t>(n);
            written += n;
        }
    }
    if (!device.Close())
        return DesignResult::Fail("cannot write " + target + ": " + Errno(errno));
    return DesignResult::Ok();
}

DesignCompile CompileInto(int source, const std::string& sourcePath, const std::string& target,
                          const StitchDecodeOptions& given, bool keepSource) {
    DesignCompile compiled;
    StitchDecodeOptions options = given;
    // A caller's own name wins; otherwise the decoder gets the name as the user gave it, not that
    // of a link's target.
    if (options.fileName.empty())
        options.fileName = BaseNameOf(sourcePath);
    bool outputFault = false;
    compiled.result = ReplaceResolved(
        target,
        [&](BufferedWriter& out) {
            const CompiledConversion written = WriteCheckedCompiledDesign(source, out, options);
            // Only the base part is assigned, which carries kind and stitch details out even when
            // the compile is refused. keptOriginal is filled later, by the callback below.
            static_cast<CompiledConversion&>(compiled) = written;
            return written.result;
        },
        [&]() {
            // This runs after the new design has passed its checks and before the rename, so
            // refused input leaves no kept copy, and a failure to keep the original stops the
            // replacement.
            if (!keepSource)
                return DesignResult::Ok();
            return KeepOriginal(source, target, compiled.keptOriginal);
        },
        outputFault);
    return compiled;
}

} // namespace

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // A file directly under the root, "/rose.dst" say, would otherwise give an empty folder name.
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

DesignResult ResolveLinkTarget(const std::string& path, std::string& target) {
    std::string current = path;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return DesignResult::Fail("cannot look at " + current + ": " + Errno(errno));
            target = current; // a link into a file yet to be made
            return DesignResult::Ok();
        }
        if (!S_ISLNK(st.st_mode)) {
            target = current;
            return DesignResult::Ok();
        }
        std::vector<char> link(PATH_MAX + 1);
        const ssize_t n = ::readlink(current.c_str(), link.data(), PATH_MAX);
        if (n < 0)
            return DesignResult::Fail("cannot read the link " + current + ": " + Errno(errno));
        // readlink adds no terminating zero, so the returned length sets the end of the string.
        const std::string to(link.data(), static_cast<std::size_t>(n));
        if (to.empty())
            return DesignResult::Fail("the link " + current + " is empty");
        const std::string folder = FolderOf(current);
        // A relative link counts from the folder that holds it, not from the working directory:
        // "/d/a.dst" pointing to "../b.dst" becomes "/d/../b.dst". A link in the root avoids a
        // doubled slash, and one in the current folder needs no prefix.
        current = to[0] == '/' || folder == "." ? to
                  : folder.back() == '/'        ? folder + to
                                                : folder + "/" + to;
    }
    return DesignResult::Fail(path + ": " + Errno(ELOOP));
}

DesignResult ReplaceFileAtomically(const std::string& targetPath, const std::string&,
                                   const WorkingFileWriter& writer, bool* outputFault) {
    bool fault = true;
    std::string target;
    DesignResult result = ResolveLinkTarget(targetPath, target);
    if (result.ok)
        result = ReplaceResolved(target, writer, nullptr, fault);
    if (outputFault)
        *outputFault = fault;
    return result;
}

DesignResult WriteOutputFile(const std::string& outPath, const WorkingFileWriter& writer,
                             bool* outputFault) {
    // Stays true when link resolution fails or a folder or socket is refused, since these concern
    // the output path.
    bool fault = true;
    std::string target;
    DesignResult result = ResolveLinkTarget(outPath, target);
    struct stat st {};
    if (result.ok && ::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            result = DesignResult::Fail(outPath + " is a folder");
        else if (S_ISSOCK(st.st_mode))
            result = DesignResult::Fail(outPath + " is a socket");
        else
            result = StreamInto(target, writer, fault);
    } else if (result.ok) {
        result = ReplaceResolved(target, writer, nullptr, fault);
    }
    if (outputFault)
        *outputFault = fault;
    return result;
}

DesignCompile CompileDesignInPlace(const std::string& path, const StitchDecodeOptions& options) {
    DesignCompile compiled;
    std::string target;
    compiled.result = ResolveLinkTarget(path, target);
    if (!compiled.result.ok)
        return compiled;
    // Tests the resolved target, so a link that leads to a kept original is refused as well.
    if (IsKeptOriginal(target)) {
        compiled.result =
            DesignResult::Fail(path + " is a stitch file tessaro keeps as the original of " +
                               DesignOfKeptOriginal(target) + "; it is never compiled in place");
        return compiled;
    }
    UniqueFd source = OpenDesignInput(path, compiled.result);
    if (!compiled.result.ok)
        return compiled;
    return CompileInto(source.Get(), path, target, options, true);
}

DesignCompile CompileDesignTo(const std::string& stitchPath, const std::string& designPath,
                              const StitchDecodeOptions& options) {
    DesignCompile compiled;
    std::string target;
    compiled.result = ResolveLinkTarget(designPath, target);
    if (!compiled.result.ok)
        return compiled;
    UniqueFd source = OpenDesignInput(stitchPath, compiled.result);
    if (!compiled.result.ok)
        return compiled;
    // Replacing the design here would destroy the stitch file, of which this path keeps no copy.
    if (SameFile(stitchPath, target)) {
        compiled.result = DesignResult::Fail(designPath + " is the stitch file itself");
        return compiled;
    }
    return CompileInto(source.Get(), stitchPath, target, options, false);
}

DesignCompile CompileDesignPrivately(const std::string& stitchPath,
                                     const StitchDecodeOptions& given, UniqueFd& design) {
    DesignCompile compiled;
    UniqueFd source = OpenDesignInput(stitchPath, compiled.result);
    if (!compiled.result.ok)
        return compiled;
    StitchDecodeOptions options = given;
    if (options.fileName.empty())
        options.fileName = BaseNameOf(stitchPath);
    WorkingFile copy = WorkingFile::Create(ScratchBase(), 0600, compiled.result);
    if (!compiled.result.ok) {
        compiled.result.message =
            "TMPDIR " + ScratchBase() + " cannot hold the design: " + compiled.result.message;
        return compiled;
    }
    BufferedWriter out(copy.Fd());
    static_cast<CompiledConversion&>(compiled) =
        WriteCheckedCompiledDesign(source.Get(), out, options);
    if (compiled.result.ok && !out.Flush())
        compiled.result = out.Error();
    // The caller's descriptor is changed only on success; after a refusal it stays as it was.
    if (compiled.result.ok)
        design = copy.TakeUnnamed();
    return compiled;
}

DesignExport ExportCompiledDesign(const std::string& inPath, const std::string& outPath,
                                  const StitchDecodeOptions& given) {
    DesignExport exported;
    exported.file = inPath;
    UniqueFd in = OpenDesignInput(inPath, exported.result);
    if (!exported.result.ok)
        return exported;
    // Checked before anything is written, because replacing the output would replace the input.
    if (SameFile(inPath, outPath)) {
        exported.result = DesignResult::Fail("output " + outPath + " is the input file itself");
        exported.file = outPath;
        return exported;
    }
    exported.wasCompiled = IsCompiledDesign(in.Get());
    if (exported.wasCompiled) {
        // A compiled input is checked before the output is touched; a stitch input gets the same
        // check inside the writer, once it is converted.
        exported.result = CheckCompiledDesign(in.Get());
        if (!exported.result.ok)
            return exported;
    }
    StitchDecodeOptions options = given;
    if (options.fileName.empty())
        options.fileName = BaseNameOf(inPath);
    bool outputFault = false;
    exported.result = WriteOutputFile(
        outPath,
        [&](BufferedWriter& out) {
            if (exported.wasCompiled)
                return CopyFileContents(in.Get(), out);
            const CompiledConversion written = WriteCheckedCompiledDesign(in.Get(), out, options);
            exported.kind = written.kind;
            exported.stitch = written.stitch;
            return written.result;
        },
        &outputFault);
    // The message is about the input unless the output side failed, so the name is switched only
    // then.
    if (!exported.result.ok && outputFault)
        exported.file = outPath;
    return exported;
}
