/*
 * Builds a file next to its target and puts it in place only once it is whole. Create opens either
 * an unnamed O_TMPFILE file or, as a fallback, a randomly named one under flock; the caller writes
 * through the descriptor and then finishes with ReplaceTarget or LinkAs. Both sync the data before
 * they touch the target's name, and sync the folder afterwards. The hidden path in m_namedPath
 * ties the methods together: while it is set, the destructor still has a name to unlink.
 * SweepStaleWorkingFiles relies on the same lock to tell abandoned files from live ones.
 */
#include "design/WorkingFile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

void (*g_stageHook)(ReplaceStage) = nullptr;
bool g_unnamedDisabled = false;

// The name maker and the sweep's name test share this length; if they disagreed, the sweep would
// pass over leftover files.
constexpr std::size_t RANDOM_NAME_LENGTH = 6;

void Stage(ReplaceStage stage) {
    if (g_stageHook)
        g_stageHook(stage);
}

std::string Errno(int error) {
    return std::strerror(error);
}

// An empty folder and "." both give the bare name, relative to the current directory; "a" and "a/"
// both give "a/name".
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder == ".")
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string RandomWorkingName() {
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 generator{std::random_device{}()};
    // Both ends of the distribution are included and sizeof counts the closing zero: 63 - 2 = 61
    // is the index of the last of the 62 characters.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof LETTERS - 2);
    std::string name = WORKING_FILE_PREFIX;
    for (std::size_t i = 0; i < RANDOM_NAME_LENGTH; ++i)
        name += LETTERS[pick(generator)];
    return name;
}

// Makes a rename or link durable.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Gives the unnamed file behind `fd` the name `path`; fails with EEXIST
// rather than replace anything.
bool LinkUnnamed(int fd, const std::string& path, int& error) {
    // The /proc entry is a symbolic link, so linkat needs AT_SYMLINK_FOLLOW to link the open file
    // and not the entry itself.
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    error = errno;
    // ENOENT may also mean that the target's folder is gone. Only when /proc/self/fd is missing
    // too is the second way tried. The error was saved first because access can change errno.
    if (error != ENOENT || ::access("/proc/self/fd", F_OK) == 0)
        return false;
    // Without /proc the descriptor itself is linked (needs CAP_DAC_READ_SEARCH).
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    error = errno;
    return false;
}

bool IsWorkingFileName(const char* name) {
    const std::size_t prefix = std::strlen(WORKING_FILE_PREFIX);
    // The length must match exactly, 9 characters of prefix and 6 random ones, so a longer name
    // with the same prefix is left alone.
    return std::strncmp(name, WORKING_FILE_PREFIX, prefix) == 0 &&
           std::strlen(name) == prefix + RANDOM_NAME_LENGTH;
}

} // namespace

void SetReplaceStageHookForTesting(void (*hook)(ReplaceStage)) {
    g_stageHook = hook;
}

void DisableUnnamedWorkingFilesForTesting(bool disable) {
    g_unnamedDisabled = disable;
}

// A moved-from string need not be empty, so exchange clears the source's path; otherwise the
// source's destructor would unlink the file the new object now owns.
WorkingFile::WorkingFile(WorkingFile&& other) noexcept
    : m_fd(std::move(other.m_fd)), m_folder(std::move(other.m_folder)),
      m_namedPath(std::exchange(other.m_namedPath, std::string())), m_unnamed(other.m_unnamed) {}

WorkingFile::~WorkingFile() {
    if (!m_namedPath.empty())
        ::unlink(m_namedPath.c_str());
}

WorkingFile WorkingFile::Create(const std::string& folder, int mode, DesignResult& result) {
    WorkingFile file;
    file.m_folder = folder;
    const std::string where = folder.empty() ? "." : folder;
    int fd = -1;
    // This starting value sends a run with unnamed files disabled down the same fallback as a file
    // system that refuses O_TMPFILE.
    int error = EOPNOTSUPP;
    if (!g_unnamedDisabled) {
        fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        error = fd < 0 ? errno : 0;
    }
    if (fd >= 0) {
        file.m_unnamed = true;
    } else if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) {
        // No unnamed files here: a hidden name, locked while it is written.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            const std::string path = JoinPath(folder, RandomWorkingName());
            // O_EXCL turns a taken name into EEXIST, so another writer's file is not opened. Only
            // that error earns a new name, up to 100 tries.
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            error = fd < 0 ? errno : 0;
            if (fd >= 0)
                file.m_namedPath = path;
            else if (error != EEXIST)
                break;
        }
    }
    if (fd < 0) {
        result =
            DesignResult::Fail("cannot create a working file in " + where + ": " + Errno(error));
        return file;
    }
    file.m_fd.Reset(fd);
    // The lock tells a sweep that this file's writer is alive.
    ::flock(fd, LOCK_EX | LOCK_NB);
    result = DesignResult::Ok();
    Stage(ReplaceStage::Created);
    return file;
}

// The descriptor moves to the caller, so neither ReplaceTarget nor LinkAs may follow on this
// object.
UniqueFd WorkingFile::TakeUnnamed() {
    if (!m_namedPath.empty()) {
        ::unlink(m_namedPath.c_str());
        m_namedPath.clear();
    }
    return std::move(m_fd);
}

DesignResult WorkingFile::SyncAndName(std::string& namedPath) {
    // The data must reach the disk before the name does, or a crash could leave the target's name
    // on incomplete contents.
    if (::fsync(m_fd.Get()) != 0)
        return DesignResult::Fail("cannot flush the working file to disk: " + Errno(errno));
    Stage(ReplaceStage::Synced);
    // rename works on names, so an unnamed file needs a hidden one first; a fallback file already
    // has its own.
    if (m_unnamed) {
        for (int attempt = 0;; ++attempt) {
            const std::string path = JoinPath(m_folder, RandomWorkingName());
            int error = 0;
            if (LinkUnnamed(m_fd.Get(), path, error)) {
                m_namedPath = path;
                break;
            }
            if (error != EEXIST || attempt == 100)
                return DesignResult::Fail("cannot link the working file into " +
                                          (m_folder.empty() ? "." : m_folder) + ": " +
                                          Errno(error));
        }
    }
    namedPath = m_namedPath;
    Stage(ReplaceStage::Named);
    return DesignResult::Ok();
}

DesignResult WorkingFile::ReplaceTarget(const std::string& targetPath) {
    std::string namedPath;
    DesignResult result = SyncAndName(namedPath);
    if (!result.ok)
        return result;
    // The target's name switches from the old file to the new in one step. If that fails,
    // m_namedPath stays set and the destructor removes the hidden file.
    if (::rename(namedPath.c_str(), targetPath.c_str()) != 0)
        return DesignResult::Fail("cannot replace " + targetPath + ": " + Errno(errno));
    m_namedPath.clear();
    Stage(ReplaceStage::Replaced);
    // The folder is synced whatever the close returned, since the rename has already taken effect.
    const bool closed = m_fd.Close();
    SyncFolder(m_folder.empty() ? "." : m_folder);
    if (!closed)
        return DesignResult::Fail("cannot close " + targetPath + ": " + Errno(errno));
    return DesignResult::Ok();
}

DesignResult WorkingFile::LinkAs(const std::string& targetPath, bool& exists) {
    exists = false;
    if (::fsync(m_fd.Get()) != 0)
        return DesignResult::Fail("cannot flush " + targetPath + " to disk: " + Errno(errno));
    int error = 0;
    bool linked;
    if (m_unnamed) {
        linked = LinkUnnamed(m_fd.Get(), targetPath, error);
    } else {
        // link fails with EEXIST where rename would replace the existing file.
        linked = ::link(m_namedPath.c_str(), targetPath.c_str()) == 0;
        error = linked ? 0 : errno;
    }
    if (!linked) {
        exists = error == EEXIST;
        return DesignResult::Fail("cannot create " + targetPath + ": " + Errno(error));
    }
    // A fallback file now has two names for the same contents; only the hidden one is dropped.
    if (!m_namedPath.empty()) {
        ::unlink(m_namedPath.c_str());
        m_namedPath.clear();
    }
    m_fd.Close();
    SyncFolder(m_folder.empty() ? "." : m_folder);
    return DesignResult::Ok();
}

void SweepStaleWorkingFiles(const std::string& folder) {
    const std::string where = folder.empty() ? "." : folder;
    const int dirFd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    // From here the directory stream owns dirFd, and closedir closes it; it is closed by hand only
    // when fdopendir fails.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsWorkingFileName(entry->d_name))
            continue;
        // O_NOFOLLOW refuses a symbolic link of that name, and O_NONBLOCK keeps a FIFO from
        // stalling the sweep.
        const int fd =
            ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Inode numbers are unique only within one device, so both numbers are compared.
        struct stat opened {};
        struct stat named {};
        // Only a regular file of ours that no live writer holds, and only
        // while the name still leads to that same file.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            (opened.st_uid == ::geteuid() || ::geteuid() == 0) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}
