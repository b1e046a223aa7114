// System folders, the system family and the restart request.
#pragma once

#include <string>

inline constexpr unsigned EWX_REBOOT = 0x0002;

std::wstring GetWindowsDir();
std::wstring GetSystemDir();
bool IsWinNT();
// Asks "the system" to shut down with the flags (EWX_REBOOT: restart). The
// system is the Wine prefix: it is restarted, never the computer. True when
// it was; aOutcome receives what was done or why nothing was.
bool ShutdownWindows(unsigned aFlags, std::wstring* aOutcome = nullptr);
