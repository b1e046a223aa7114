#include "design/DesignReplace.h"

#include "design/MoveListReader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder == ".")
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::string Errno() {
    return std::strerror(errno);
}

// Makes the rename itself durable.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool SameFile(const std::string& a, const std::string& b);

UniqueFd CreateWorkingFile(const std::string& folder, const std::string& workingName,
                           const std::string& targetPath, std::string& workingPath,
                           DesignResult& result) {
    // A design that itself carries the working file's name must not be
    // truncated before it is read: it gets a unique working name instead.
    if (!workingName.empty() && workingName != BaseNameOf(targetPath) &&
        !SameFile(JoinPath(folder, workingName), targetPath)) {
        workingPath = JoinPath(folder, workingName);
        return OpenDesignPath(workingPath, O_RDWR | O_CREAT | O_TRUNC, result, 0644);
    }
    std::string pattern = JoinPath(folder, ".tessaro-XXXXXX");
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
        result = DesignResult::Fail("cannot create a working file in " + folder + ": " + Errno());
        return UniqueFd();
    }
    workingPath = buffer.data();
    ::fchmod(fd, 0644);
    result = DesignResult::Ok();
    return UniqueFd(fd);
}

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
CompiledConversion WriteCheckedCompiledDesign(int stitchFd, BufferedWriter& out) {
    CompiledConversion written = WriteCompiledDesign(stitchFd, out);
    if (!written.result.ok)
        return written;
    if (!out.Flush()) {
        written.result = out.Error();
        return written;
    }
    written.result = CheckCompiledDesign(out.Fd());
    if (!written.result.ok && written.result.offset >= MOVE_LIST_OFFSET)
        written.result.offset =
            StitchOffsetOfRecord(stitchFd, (written.result.offset - MOVE_LIST_OFFSET) /
                                               static_cast<std::int64_t>(MOVE_RECORD_SIZE));
    return written;
}

} // namespace

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

DesignResult ReplaceFileAtomically(const std::string& targetPath, const std::string& workingName,
                                   const WorkingFileWriter& writer) {
    const std::string folder = FolderOf(targetPath);
    std::string workingPath;
    DesignResult result;
    UniqueFd working = CreateWorkingFile(folder, workingName, targetPath, workingPath, result);
    if (!result.ok)
        return result;
    // The replacement keeps the permissions of the file it replaces.
    struct stat previous {};
    if (::stat(targetPath.c_str(), &previous) == 0 && S_ISREG(previous.st_mode))
        ::fchmod(working.Get(), previous.st_mode & 07777);

    BufferedWriter out(working.Get());
    result = writer(out);
    if (result.ok && !out.Flush())
        result = out.Error();
    if (result.ok && ::fsync(working.Get()) != 0)
        result = DesignResult::Fail("cannot flush " + workingPath + " to disk: " + Errno());
    if (result.ok && !working.Close())
        result = DesignResult::Fail("cannot close " + workingPath + ": " + Errno());
    if (result.ok && ::rename(workingPath.c_str(), targetPath.c_str()) != 0)
        result = DesignResult::Fail("cannot rename " + workingPath + " to " + targetPath + ": " +
                                    Errno());
    if (!result.ok) {
        working.Reset();
        ::unlink(workingPath.c_str());
        return result;
    }
    SyncFolder(folder);
    return result;
}

CompiledConversion CompileDesignInPlace(const std::string& path) {
    CompiledConversion compiled;
    UniqueFd source = OpenDesignPath(path, O_RDONLY, compiled.result);
    if (!compiled.result.ok)
        return compiled;
    compiled.result =
        ReplaceFileAtomically(path, CONVERSION_WORKING_FILE, [&](BufferedWriter& out) {
            const CompiledConversion written = WriteCheckedCompiledDesign(source.Get(), out);
            const DesignResult status = written.result;
            compiled = written;
            return status;
        });
    return compiled;
}

DesignExport ExportCompiledDesign(const std::string& inPath, const std::string& outPath) {
    DesignExport exported;
    UniqueFd in = OpenDesignPath(inPath, O_RDONLY, exported.result);
    if (!exported.result.ok)
        return exported;
    if (SameFile(inPath, outPath)) {
        exported.result = DesignResult::Fail("output " + outPath + " is the input file itself");
        return exported;
    }
    exported.wasCompiled = IsCompiledDesign(in.Get());
    if (exported.wasCompiled) {
        exported.result = CheckCompiledDesign(in.Get());
        if (!exported.result.ok)
            return exported;
    }
    exported.result = ReplaceFileAtomically(outPath, "", [&](BufferedWriter& out) {
        if (exported.wasCompiled)
            return CopyFileContents(in.Get(), out);
        const CompiledConversion written = WriteCheckedCompiledDesign(in.Get(), out);
        exported.kind = written.kind;
        return written.result;
    });
    return exported;
}
