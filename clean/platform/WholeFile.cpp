/*
 * Reads whole files and replaces them by writing a new file beside the old one and renaming it. A
 * replacement first follows links to the real target, picks the permission bits, writes and
 * flushes the data under a temporary name, then renames. The clean-up recognises leftovers by the
 * tag and six-character ending that ReplacementName produces, so the two must change together.
 * Failures travel up as errno values, saved before a later call can overwrite them.
 */
#include "platform/WholeFile.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winepfx {

// After a failed read `text` holds whatever came before the failure, so callers must check the
// result first.
int ReadWholeFile(const std::filesystem::path& file, std::string& text) {
    text.clear();
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    char buffer[65536];
    while (true) {
        // Reads until the end instead of trusting the file's size, which also suits files under
        // /proc that report a size of 0.
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            close(fd);
            return error;
        }
        if (count == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    close(fd);
    return 0;
}

namespace {

namespace fs = std::filesystem;

constexpr const char* TEXT_REPLACEMENT_TAG = ".clean-tmp-";
// Links that form a loop end in ELOOP after this many steps.
constexpr int MAX_LINK_HOPS = 40;

mode_t ModeFor(const fs::path& file) {
    struct stat old {};
    if (stat(file.c_str(), &old) == 0) {
        // Drops the file type bits and keeps the permission, set-id and sticky bits.
        return old.st_mode & 07777;
    }
    // The umask can only be read by setting it, so it is put back at once. With a umask of 022 a
    // new file gets 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A single write may take fewer bytes than asked, so the loop continues from where the last one
// stopped.
int WriteAll(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t count = write(fd, data.data() + done, data.size() - done);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        done += static_cast<std::size_t>(count);
    }
    return 0;
}

fs::path FolderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// A name beside the target that no other file has: <name>.clean-tmp-XXXXXX.
std::string ReplacementName(const fs::path& target, unsigned attempt) {
    static const char DIGITS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The attempt number alters the seed so that a retry yields another name. Uniqueness does not
    // rest on this: creating or linking the file fails with EEXIST when the name is taken.
    unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                              (static_cast<unsigned long long>(getpid()) << 20) ^
                              (static_cast<unsigned long long>(attempt) * 0x9E3779B97F4A7C15ull);
    std::string name = target.string() + TEXT_REPLACEMENT_TAG;
    for (int i = 0; i < 6; ++i) {
        name += DIGITS[seed % 36];
        seed /= 36;
    }
    return name;
}

// The replacement is written into an unnamed file (O_TMPFILE), which a kill
// makes vanish; it gets a name only once it is complete, for the moment
// before the rename. A file system without unnamed files gets a named one.
int WriteReplacement(const fs::path& target, std::string_view data, mode_t mode,
                     std::string& written) {
    const fs::path folder = FolderOf(target);
    // O_TMPFILE takes the folder, not a file name. Any failure here leads to the named file below.
    int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    const bool unnamed = fd >= 0;
    unsigned attempt = 0;
    if (!unnamed) {
        while (true) {
            written = ReplacementName(target, attempt++);
            fd = open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            // Only a taken name is worth another try, and after 101 tries the loop gives up.
            if (fd >= 0 || errno != EEXIST || attempt > 100) {
                break;
            }
        }
        if (fd < 0) {
            // An empty name tells the caller that there is nothing to unlink.
            written.clear();
            return errno;
        }
    }
    int error = WriteAll(fd, data);
    // The mode given to open is cut by the umask, so fchmod sets it in full. The flush comes
    // before the rename so that the target's name never points to data that has not reached the
    // disk.
    if (error == 0 && (fchmod(fd, mode) != 0 || fsync(fd) != 0)) {
        error = errno;
    }
    if (error == 0 && unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        while (true) {
            written = ReplacementName(target, attempt++);
            // Gives the unnamed file a name through its /proc entry, which is a link and so needs
            // AT_SYMLINK_FOLLOW. An existing file is not overwritten.
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, written.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                break;
            }
            if (errno != EEXIST || attempt > 100) {
                error = errno;
                written.clear();
                break;
            }
        }
    }
    if (close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

} // namespace

int FinalLinkTarget(const fs::path& file, fs::path& target) {
    fs::path current = file;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        struct stat info {};
        // A path that cannot be examined counts as the end of the chain, which lets a file that
        // does not exist yet be created.
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = current;
            return 0;
        }
        std::string text(4096, '\0');
        const ssize_t length = readlink(current.c_str(), text.data(), text.size());
        if (length < 0) {
            return errno;
        }
        // readlink cuts a long target without an error, so a full buffer is taken as too long.
        if (static_cast<std::size_t>(length) >= text.size()) {
            return ENAMETOOLONG;
        }
        text.resize(static_cast<std::size_t>(length));
        const fs::path next(text);
        // A relative link counts from the folder of the link itself: /a/x pointing to ../b/y leads
        // to /a/../b/y.
        current = next.is_absolute() ? next : FolderOf(current) / next;
    }
    return ELOOP;
}

int ReplaceFileAtomically(const fs::path& file, std::string_view data) {
    // A file that is a symbolic link is replaced in its target; the link
    // stays, as Wine itself writes through it.
    fs::path target;
    if (const int error = FinalLinkTarget(file, target); error != 0) {
        return error;
    }
    const mode_t mode = ModeFor(target);
    std::string temporary;
    int error = WriteReplacement(target, data, mode, temporary);
    if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        // The name is set when a named file was only partly written or when the rename failed; in
        // both cases the old file is still in place.
        if (!temporary.empty()) {
            unlink(temporary.c_str());
        }
        return error;
    }
    // The rename itself reaches the disk with the folder's entry.
    const int dirFd = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so a failure to flush the folder is not reported.
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return 0;
}

// Must not run while a replacement of the same file is under way, as it would remove that one's
// temporary file too.
void RemoveStaleReplacements(const fs::path& file) {
    fs::path target;
    if (FinalLinkTarget(file, target) != 0) {
        return;
    }
    const std::string stem = target.filename().string() + TEXT_REPLACEMENT_TAG;
    DIR* dir = opendir(FolderOf(target).c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        // For system.reg this matches system.reg.clean-tmp-ab12cd, but no name with a longer or
        // shorter ending.
        if (name.size() != stem.size() + 6 || name.substr(0, stem.size()) != stem) {
            continue;
        }
        struct stat info {};
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode)) {
            unlinkat(dirfd(dir), entry->d_name, 0);
        }
    }
    closedir(dir);
}

} // namespace winepfx
