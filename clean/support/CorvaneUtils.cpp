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

// The NT family's shut-down privilege has no counterpart here: the login
// manager decides whether this user may restart.
void ShutdownWindows(unsigned aFlags) {
    winepfx::RequestRestart(aFlags);
}
