// Where the operator program keeps its files in the user's configuration
// folder: $XDG_CONFIG_HOME/tessaro/, else ~/.config/tessaro/.
#pragma once

#include <filesystem>

namespace platform {

std::filesystem::path ConfigFolder();

// The monitor settings file (monitor type for the sequin marks).
std::filesystem::path MonitorSettingsPath();

// The toolkit's standard settings (the recent-file list).
std::filesystem::path StandardSettingsPath();

// The machine's line chosen in the window (one device path).
std::filesystem::path MachineLinePath();

// Creates the folder of `file` when it is missing; false when that fails.
bool EnsureFolderOf(const std::filesystem::path& file);

} // namespace platform
