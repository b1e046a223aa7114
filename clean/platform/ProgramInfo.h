// The running program's own file and its command line.
#pragma once

#include <string>
#include <vector>

namespace winepfx {

// Full Unix path of the program's file (/proc/self/exe) unless a test set
// another one.
std::wstring ProgramFilePath();
void SetProgramFilePath(std::wstring path); // empty: back to /proc/self/exe

// Arguments after the program name (/proc/self/cmdline) unless set.
std::vector<std::wstring> ProgramArguments();
void SetProgramArguments(std::vector<std::wstring> arguments);
void ResetProgramArguments();

} // namespace winepfx
