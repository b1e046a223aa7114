/*
 * Each class tries to bring about its fault in the constructor and undoes it in the destructor, so
 * the fault lasts for one scope.
 */
#include "ResumeDiskFaults.h"

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Taken before main, while the test program has one thread (a mount
// namespace cannot be unshared by a process with more).
const bool g_ownMountNamespace = [] {
    // Making the mounts private keeps the later bind mounts from spreading to the rest of the
    // system.
    return ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();

} // namespace

ReadOnlyFolder::ReadOnlyFolder(std::string folder) : m_folder(std::move(folder)) {
    if (::geteuid() != 0) {
        if (::chmod(m_folder.c_str(), 0555) == 0)
            m_how = How::Permissions;
        return;
    }
    if (!g_ownMountNamespace)
        return;
    if (::mount(m_folder.c_str(), m_folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return;
    // A bind mount takes on the read-only flag only through this second, remounting call.
    if (::mount(nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
        0) {
        ::umount(m_folder.c_str());
        return;
    }
    m_how = How::Mount;
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (m_how == How::Mount)
        ::umount(m_folder.c_str());
    else if (m_how == How::Permissions)
        ::chmod(m_folder.c_str(), 0755);
}

FullDisk::FullDisk(rlim_t bytes) {
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_before);
    rlimit limit = m_before;
    // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
    // again.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FullDisk::~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &m_before);
    std::signal(SIGXFSZ, m_previousHandler);
}
