/*
 * Makes temporary folders and deletes them again, using an flock on each folder as the sign that
 * its owner is alive. Each attempt at a base first sweeps leftovers with the same prefix, then
 * creates a folder and locks it. The object keeps the locked descriptor open until destruction.
 * The kernel drops the lock when that descriptor closes, even if the process is killed, so a later
 * sweep can take it and delete the folder.
 */
#include "scratch/ScratchFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Shared by the mkdtemp pattern and the sweep's length check, which must agree; mkdtemp needs six
// trailing X's.
constexpr std::size_t SCRATCH_RANDOM_LENGTH = 6;
constexpr int SCRATCH_ATTEMPTS = 10;

std::string BaseDescription(const std::string& base) {
    const char* set = std::getenv("TMPDIR");
    return set && *set && base == set ? "TMPDIR " + base : base;
}

// The error_code overload reports filesystem failures without throwing, which matters because the
// destructor calls this.
void RemoveTree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

} // namespace

std::string ScratchBase() {
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

void SweepStaleScratchFolders(const std::string& base, const std::string& prefix) {
    DIR* dir = ::opendir(base.c_str());
    if (!dir)
        return;
    const std::string start = prefix + "-";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // For prefix "thumb", "thumb-a1B2c3" (12 characters) matches, while "thumb-big-a1B2c3"
        // (16) belongs to another prefix and is left alone.
        if (name.size() != start.size() + SCRATCH_RANDOM_LENGTH || name.rfind(start, 0) != 0)
            continue;
        const std::string path = base + "/" + name;
        struct stat st {};
        // lstat doesn't follow symlinks, so a link to a folder is skipped too.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Held by a living owner: the lock fails. Otherwise it is removed
        // while this process holds the lock, so no owner can take it meanwhile.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            RemoveTree(path);
        ::close(fd);
    }
    ::closedir(dir);
}

ScratchFolder::ScratchFolder(const std::string& prefix, ScratchPlace place) {
    const std::string base = ScratchBase();
    if (MakeIn(base, prefix) || place != ScratchPlace::BaseOrTmp || base == "/tmp")
        return;
    // The second MakeIn overwrites m_error on failure, so the first reason is saved; clearing it
    // leaves Error() empty if /tmp works.
    const std::string baseError = m_error;
    m_error.clear();
    if (!MakeIn("/tmp", prefix))
        m_error = baseError + "; and " + m_error;
}

bool ScratchFolder::MakeIn(const std::string& base, const std::string& prefix) {
    SweepStaleScratchFolders(base, prefix);
    for (int attempt = 0; attempt < SCRATCH_ATTEMPTS; ++attempt) {
        std::string pattern = base + "/" + prefix + "-" + std::string(SCRATCH_RANDOM_LENGTH, 'X');
        // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!::mkdtemp(buffer.data())) {
            // Saved at once, since later calls may change errno.
            const int error = errno;
            struct stat st {};
            std::string reason = std::strerror(error);
            if (error == ENOENT && ::stat(base.c_str(), &st) != 0)
                reason = "it does not exist";
            else if (error == ENOTDIR)
                reason = "it is not a folder";
            m_error = BaseDescription(base) + " cannot hold a temporary folder: " + reason;
            return false;
        }
        const int fd = ::open(buffer.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        // A sweep by another process may have taken the folder between its
        // making and the lock: then it is gone (no links) or locked.
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 &&
            st.st_nlink > 0) {
            // Set only once the lock is held, so Ok() also implies ownership.
            m_lockFd = fd;
            m_path = buffer.data();
            return true;
        }
        if (fd >= 0)
            ::close(fd);
    }
    m_error = BaseDescription(base) + " cannot hold a temporary folder: it keeps vanishing";
    return false;
}

// Deletes before unlocking, so a sweep can't start on the same tree meanwhile.
ScratchFolder::~ScratchFolder() {
    if (!m_path.empty())
        RemoveTree(m_path);
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}
