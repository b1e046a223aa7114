/*
 * Walks the process folders under a proc root and compares what each open descriptor refers to
 * with the given device. For a pseudo-terminal slave it also looks for the process holding the
 * matching master. Each process yields at most one holder, whose two flags gather the results of
 * all its descriptors. LineHolderScan then splits the holders into users of the line and the
 * program on the other side.
 */
#include "platform/serial/LineHolders.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform {

namespace {

bool IsProcessId(const char* name, pid_t& pid) {
    if (name[0] == '\0')
        return false;
    char* end = nullptr;
    const long value = std::strtol(name, &end, 10);
    // The whole name must be a positive number, which drops entries such as "self" and "meminfo".
    if (*end != '\0' || value <= 0)
        return false;
    pid = static_cast<pid_t>(value);
    return true;
}

// Unix 98 pseudo-terminals: slaves on majors 136..143, the multiplexer
// /dev/ptmx on 5:2 (also /dev/pts/ptmx).
constexpr unsigned PTY_SLAVE_MAJOR_FIRST = 136;
constexpr unsigned PTY_SLAVE_MAJOR_LAST = 143;
constexpr unsigned PTY_SLAVES_PER_MAJOR = 256;
constexpr unsigned PTMX_MAJOR = 5;
constexpr unsigned PTMX_MINOR = 2;

// The pseudo-terminal a master descriptor belongs to, from its fdinfo.
int MasterIndex(const std::string& fdinfo) {
    std::ifstream in(fdinfo);
    std::string line;
    while (std::getline(in, line)) {
        // The 10 skips "tty-index:", and atoi passes over the blanks that follow, so "tty-index:
        // 5" gives 5.
        if (line.rfind("tty-index:", 0) == 0)
            return std::atoi(line.c_str() + 10);
    }
    return -1;
}

std::string ProgramName(const std::string& processFolder) {
    std::ifstream comm(processFolder + "/comm");
    std::string name;
    std::getline(comm, name);
    // comm may be unreadable or gone if the process ended since its descriptors were listed.
    return name.empty() ? "?" : name;
}

} // namespace

std::vector<LineHolder> LineHolderScan::users() const {
    std::vector<LineHolder> found;
    for (const LineHolder& holder : holders)
        if (holder.line && !holder.otherSide)
            found.push_back(holder);
    return found;
}

// The pointer leads into `holders`, so it lasts only as long as the scan and its unchanged vector.
const LineHolder* LineHolderScan::otherSide() const {
    for (const LineHolder& holder : holders)
        if (holder.otherSide)
            return &holder;
    return nullptr;
}

int PseudoTerminalIndex(const std::string& devicePath) {
    struct stat st {};
    if (::stat(devicePath.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return -1;
    const unsigned number = major(st.st_rdev);
    if (number < PTY_SLAVE_MAJOR_FIRST || number > PTY_SLAVE_MAJOR_LAST)
        return -1;
    // Each major covers 256 slaves: major 137, minor 5 gives (137 - 136) * 256 + 5 = 261, that is
    // /dev/pts/261.
    return static_cast<int>((number - PTY_SLAVE_MAJOR_FIRST) * PTY_SLAVES_PER_MAJOR +
                            minor(st.st_rdev));
}

LineHolderScan FindLineHolders(const std::string& devicePath, pid_t excludePid,
                               const std::string& procRoot) {
    LineHolderScan scan;
    struct stat device {};
    // A device or proc root that cannot be examined gives an empty scan, the same result as no
    // holders.
    if (::stat(devicePath.c_str(), &device) != 0)
        return scan;
    // A character device is known by its number; anything else by its inode.
    const bool byNumber = S_ISCHR(device.st_mode);
    // Stays -1 for anything but a pseudo-terminal slave, which switches off the search for a
    // master below.
    const int ptyIndex = PseudoTerminalIndex(devicePath);
    DIR* processes = ::opendir(procRoot.c_str());
    if (processes == nullptr)
        return scan;
    while (const struct dirent* entry = ::readdir(processes)) {
        pid_t pid = 0;
        if (!IsProcessId(entry->d_name, pid) || pid == excludePid)
            continue;
        const std::string processFolder = procRoot + "/" + entry->d_name;
        const std::string fdFolder = processFolder + "/fd";
        DIR* descriptors = ::opendir(fdFolder.c_str());
        if (descriptors == nullptr) {
            // A process that ended meanwhile is simply gone.
            if (errno == EACCES || errno == EPERM)
                ++scan.unreadable;
            continue;
        }
        LineHolder holder;
        holder.pid = pid;
        while (const struct dirent* fd = ::readdir(descriptors)) {
            if (fd->d_name[0] == '.')
                continue;
            struct stat target {};
            // stat follows the descriptor's link to the open file itself; a descriptor closed
            // since the listing fails here and is skipped.
            if (::stat((fdFolder + "/" + fd->d_name).c_str(), &target) != 0)
                continue;
            const bool isChar = S_ISCHR(target.st_mode);
            // Comparing device numbers finds the line even when it was opened through another path
            // or node. Masters opened through the multiplexer share its number 5:2, so only their
            // fdinfo tells which slave they serve; that file is read last, after the cheaper
            // tests.
            if (byNumber ? (isChar && target.st_rdev == device.st_rdev)
                         : (target.st_dev == device.st_dev && target.st_ino == device.st_ino))
                holder.line = true;
            else if (ptyIndex >= 0 && isChar && major(target.st_rdev) == PTMX_MAJOR &&
                     minor(target.st_rdev) == PTMX_MINOR &&
                     MasterIndex(processFolder + "/fdinfo/" + fd->d_name) == ptyIndex)
                holder.otherSide = true;
        }
        ::closedir(descriptors);
        if (holder.line || holder.otherSide) {
            holder.name = ProgramName(processFolder);
            scan.holders.push_back(holder);
        }
    }
    ::closedir(processes);
    return scan;
}

} // namespace platform
