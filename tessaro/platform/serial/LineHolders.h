// Which programs have a serial line open, found as fuser finds them: by the
// device behind every descriptor listed under /proc/<pid>/fd.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct LineHolder {
    pid_t pid = 0;
    std::string name; // the program's name (/proc/<pid>/comm)
};

struct LineHolderScan {
    std::vector<LineHolder> holders;
    // Processes whose descriptors this user may not look at (another user's,
    // unless root): a holder may hide among them.
    int unreadable = 0;
};

// The processes other than `excludePid` that hold `devicePath`'s device open.
// `procRoot` is the proc file system ("/proc"; a test may give a folder of
// its own with <pid>/fd links).
LineHolderScan FindLineHolders(const std::string& devicePath, pid_t excludePid,
                               const std::string& procRoot = "/proc");

} // namespace platform
