/*
 * Works out where the program's files lie, from the environment at each call. The path functions
 * only put names together and touch no file; a caller that is about to write uses EnsureFolderOf
 * first.
 */
#include "platform/config/ConfigPaths.h"

#include <cstdlib>
#include <system_error>

namespace platform {

namespace {

constexpr const char* PROGRAM_FOLDER = "tessaro";
constexpr const char* MONITOR_FILE_NAME = "Tavren_monitor.dat";
constexpr const char* STANDARD_SETTINGS_FILE_NAME = "settings.ini";
constexpr const char* MACHINE_LINE_FILE_NAME = "machine-line";

std::filesystem::path BaseConfigFolder() {
    // An XDG variable that is not an absolute path is to be ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return std::filesystem::path(home) / ".config";
    // With neither variable usable, the result depends on the directory the program runs in.
    return std::filesystem::current_path() / ".config";
}

} // namespace

std::filesystem::path ConfigFolder() {
    return BaseConfigFolder() / PROGRAM_FOLDER;
}

std::filesystem::path MonitorSettingsPath() {
    return ConfigFolder() / MONITOR_FILE_NAME;
}

std::filesystem::path StandardSettingsPath() {
    return ConfigFolder() / STANDARD_SETTINGS_FILE_NAME;
}

std::filesystem::path MachineLinePath() {
    return ConfigFolder() / MACHINE_LINE_FILE_NAME;
}

bool EnsureFolderOf(const std::filesystem::path& file) {
    std::error_code error;
    const auto folder = file.parent_path();
    // A bare file name has no folder to create and counts as success.
    if (folder.empty() || std::filesystem::is_directory(folder, error))
        return true;
    std::filesystem::create_directories(folder, error);
    // The directory test may have set the error for a missing folder, but create_directories
    // clears it when it succeeds.
    return !error;
}

} // namespace platform
