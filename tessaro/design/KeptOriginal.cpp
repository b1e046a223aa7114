/*
 * Stores an untouched copy of a stitch file in the tessaro-originals folder beside it, and builds
 * the paths and operator messages that go with such copies. KeepOriginal tries the file's own name
 * in that folder, then numbered ones, and stops at a regular file that already holds the same
 * bytes or at a free name. For a free name it fills a working file in the same folder and links it
 * under that name as the last step, so a failed copy does not occupy the name.
 */
#include "design/KeptOriginal.h"

#include "design/DesignFileIO.h"
#include "design/DesignReplace.h"
#include "design/WorkingFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The plain name counts as the first attempt, so the numbers run from (2) to (1000) before
// KeepOriginal gives up.
constexpr int KEEP_NAME_ATTEMPTS = 1000;

// "." and "Star.DST" give "Star.DST" rather than "./Star.DST"; a folder that ends in a slash, such
// as "/", gets no second one.
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder == ".")
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// "Star.DST", 2 -> "Star (2).DST".
std::string NumberedName(const std::string& name, int number) {
    // The last dot counts, so "a.b.DST" becomes "a.b (2).DST". A name whose last dot comes first
    // has no extension here: ".DST" becomes ".DST (2)".
    const auto dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    return stem + " (" + std::to_string(number) + ")" + ext;
}

// Compares the whole of two files.
bool SameBytes(int a, const std::string& pathB) {
    DesignResult ignored;
    UniqueFd b = OpenDesignPath(pathB, O_RDONLY, ignored);
    // A file that cannot be opened or measured counts as different, so KeepOriginal goes on to the
    // next number instead of failing.
    if (!b.IsOpen())
        return false;
    struct stat sa {};
    struct stat sb {};
    if (::fstat(a, &sa) != 0 || ::fstat(b.Get(), &sb) != 0 || sa.st_size != sb.st_size)
        return false;
    BufferedReader ra(a, 0);
    BufferedReader rb(b.Get(), 0);
    std::vector<std::uint8_t> ba(DESIGN_IO_BLOCK), bb(DESIGN_IO_BLOCK);
    for (;;) {
        const std::size_t ga = ra.Read(ba.data(), ba.size());
        const std::size_t gb = rb.Read(bb.data(), bb.size());
        // The sizes matched above, but either file may change while it is read, so blocks of
        // unequal length still mean different files.
        if (ga != gb || !ra.Error().ok || !rb.Error().ok)
            return false;
        if (ga == 0)
            return true;
        if (std::memcmp(ba.data(), bb.data(), ga) != 0)
            return false;
    }
}

DesignResult CopyInto(int sourceFd, int targetFd) {
    BufferedReader in(sourceFd, 0);
    BufferedWriter out(targetFd);
    std::vector<std::uint8_t> block(DESIGN_IO_BLOCK);
    for (;;) {
        const std::size_t got = in.Read(block.data(), block.size());
        // Tested before the end-of-file check: a failed read must not pass for the end and leave a
        // short copy that looks complete.
        if (!in.Error().ok)
            return in.Error();
        if (got == 0)
            return out.Flush() ? DesignResult::Ok() : out.Error();
        if (!out.Write(block.data(), got))
            return out.Error();
    }
}

} // namespace

std::string KeptOriginalFolderNotice(const std::string& folder) {
    return "Stitch files loaded from " + folder +
           " become compiled designs under their own names. tessaro keeps the original bytes "
           "of each in " +
           JoinPath(folder, KEPT_ORIGINALS_FOLDER) +
           ", which other embroidery programs can open.\nThis is said once for this folder; "
           "from now on the status bar names the kept file.";
}

std::string KeptOriginalStatusText(const std::string& stitchPath, const std::string& keptPath) {
    return BaseNameOf(stitchPath) + " was a stitch file: its original is kept as " + keptPath;
}

bool IsKeptOriginal(const std::string& path) {
    return BaseNameOf(FolderOf(path)) == KEPT_ORIGINALS_FOLDER;
}

std::string DesignOfKeptOriginal(const std::string& keptPath) {
    return JoinPath(FolderOf(FolderOf(keptPath)), BaseNameOf(keptPath));
}

DesignResult KeepOriginal(int sourceFd, const std::string& designPath, std::string& keptPath) {
    const std::string folder = JoinPath(FolderOf(designPath), KEPT_ORIGINALS_FOLDER);
    // mkdir reports EEXIST for a plain file of that name too. The stat below tells the two apart,
    // and accepts a link that leads to a folder.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        return DesignResult::Fail("cannot create " + folder +
                                  " to keep the stitch file: " + std::strerror(errno));
    struct stat folderStat {};
    if (::stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode))
        return DesignResult::Fail(folder +
                                  " is not a folder: the stitch file cannot be kept there");
    // Mode and times are taken before the file is read here, since reading can change its access
    // time.
    struct stat source {};
    if (::fstat(sourceFd, &source) != 0)
        return DesignResult::Fail("cannot read the stitch file: " +
                                  std::string(std::strerror(errno)));

    SweepStaleWorkingFiles(folder);
    const std::string name = BaseNameOf(designPath);
    for (int number = 1; number <= KEEP_NAME_ATTEMPTS; ++number) {
        const std::string candidate =
            JoinPath(folder, number == 1 ? name : NumberedName(name, number));
        struct stat existing {};
        // lstat looks at a link itself, so even a dangling one counts as taken. Links and folders
        // are not compared; they just cost a number.
        if (::lstat(candidate.c_str(), &existing) == 0) {
            if (S_ISREG(existing.st_mode) && SameBytes(sourceFd, candidate)) {
                keptPath = candidate;
                return DesignResult::Ok();
            }
            continue;
        }
        DesignResult result;
        // Open to its owner alone while it fills; the source's mode bits follow once the bytes are
        // in.
        WorkingFile copy = WorkingFile::Create(folder, 0600, result);
        if (!result.ok)
            return result;
        result = CopyInto(sourceFd, copy.Fd());
        if (!result.ok) {
            result.message = "cannot keep the stitch file in " + folder + ": " + result.message;
            return result;
        }
        ::fchmod(copy.Fd(), source.st_mode & 07777);
        // Set after the copy, because writing the bytes changes the modification time.
        const struct timespec times[2] = {source.st_atim, source.st_mtim};
        ::futimens(copy.Fd(), times);
        bool exists = false;
        result = copy.LinkAs(candidate, exists);
        if (exists)
            continue; // taken meanwhile: the next number
        if (!result.ok)
            return result;
        keptPath = candidate;
        return DesignResult::Ok();
    }
    return DesignResult::Fail("cannot keep the stitch file: " + folder + " holds " +
                              std::to_string(KEEP_NAME_ATTEMPTS) + " other files named like it");
}
