#include "platform/serial/LineHolders.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>

namespace platform {

namespace {

bool IsProcessId(const char* name, pid_t& pid) {
    if (name[0] == '\0')
        return false;
    char* end = nullptr;
    const long value = std::strtol(name, &end, 10);
    if (*end != '\0' || value <= 0)
        return false;
    pid = static_cast<pid_t>(value);
    return true;
}

std::string ProgramName(const std::string& processFolder) {
    std::ifstream comm(processFolder + "/comm");
    std::string name;
    std::getline(comm, name);
    return name.empty() ? "?" : name;
}

} // namespace

LineHolderScan FindLineHolders(const std::string& devicePath, pid_t excludePid,
                               const std::string& procRoot) {
    LineHolderScan scan;
    struct stat device {};
    if (::stat(devicePath.c_str(), &device) != 0)
        return scan;
    // A character device is known by its number; anything else by its inode.
    const bool byNumber = S_ISCHR(device.st_mode);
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
        bool holds = false;
        while (const struct dirent* fd = ::readdir(descriptors)) {
            if (fd->d_name[0] == '.')
                continue;
            struct stat target {};
            if (::stat((fdFolder + "/" + fd->d_name).c_str(), &target) != 0)
                continue;
            holds = byNumber ? (S_ISCHR(target.st_mode) && target.st_rdev == device.st_rdev)
                             : (target.st_dev == device.st_dev && target.st_ino == device.st_ino);
            if (holds)
                break;
        }
        ::closedir(descriptors);
        if (holds)
            scan.holders.push_back({pid, ProgramName(processFolder)});
    }
    ::closedir(processes);
    return scan;
}

} // namespace platform
