// Which programs have a serial line open, found as fuser finds them: by the
// device behind every descriptor listed under /proc/<pid>/fd.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct LineHolder {
    pid_t pid = 0;
    std::string name;       // the program's name (/proc/<pid>/comm)
    bool line = false;      // has the line itself open
    bool otherSide = false; // has the master of the line's pseudo-terminal open
};

struct LineHolderScan {
    // Every process that has the line or, for a pseudo-terminal, its other
    // side open, in the order /proc lists them.
    std::vector<LineHolder> holders;
    // Those that use the line: they have it open and are not the program on
    // its other side (the emulator keeps a descriptor of its own line).
    std::vector<LineHolder> users() const;
    // The program on a pseudo-terminal's other side, or nullptr.
    const LineHolder* otherSide() const;
    // Processes whose descriptors this user may not look at (another user's,
    // unless root): a holder may hide among them.
    int unreadable = 0;
};

// The processes other than `excludePid` that hold `devicePath`'s device open
// or, when it is the slave of a pseudo-terminal, its master (found by the
// tty-index of /proc/<pid>/fdinfo). `procRoot` is the proc file system
// ("/proc"; a test may give a folder of its own with <pid>/fd links).
// The index of a pseudo-terminal's slave device (/dev/pts/N: N), or -1.
int PseudoTerminalIndex(const std::string& devicePath);

LineHolderScan FindLineHolders(const std::string& devicePath, pid_t excludePid,
                               const std::string& procRoot = "/proc");

} // namespace platform
