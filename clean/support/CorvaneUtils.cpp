#include "support/CorvaneUtils.h"

#include "platform/Restart.h"
#include "platform/ShellFolders.h"

std::wstring GetWindowsDir() {
    return winepfx::WindowsDirectory();
}

std::wstring GetSystemDir() {
    return winepfx::SystemDirectory();
}

// Wine presents itself as a member of the NT family.
bool IsWinNT() {
    return true;
}

// The NT family's shut-down privilege has no counterpart here: restarting
// a prefix needs no privilege beyond owning it.
bool ShutdownWindows(unsigned aFlags, std::wstring* aOutcome) {
    winepfx::RestartOutcome outcome = winepfx::RequestRestart(aFlags);
    if (aOutcome != nullptr)
        *aOutcome = std::move(outcome.message);
    return outcome.done;
}
