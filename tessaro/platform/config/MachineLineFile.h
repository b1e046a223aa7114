// The machine's line the operator chose in the window, kept for the next
// start: one line of text holding the device path, in MachineLinePath().
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The path kept in `file`; empty when there is none (no file, an empty or
// unreadable one, or a line that is not an absolute path).
std::string ReadMachineLineChoice(const std::filesystem::path& file);

// Keeps `devicePath` in `file`, creating its folder; the file is replaced
// whole (written beside it, then renamed over it). False with `error` set
// when that fails; the old choice then stays as it was.
bool WriteMachineLineChoice(const std::filesystem::path& file, const std::string& devicePath,
                            std::string& error);

} // namespace platform
