// The toolkit's standard settings of the program: the recent-file list,
// kept under a settings key and the application name (as in the registry
// layout "<key>\<application>\Recent File List\File1..n"), in a file of the
// user's configuration folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

class SettingsStore {
public:
    // `maxRecentFiles` entries at most, newest first.
    SettingsStore(std::string settingsKey, std::string applicationName, int maxRecentFiles,
                  std::filesystem::path file);

    // Reads the list; a missing or unreadable file gives an empty list.
    void Load();
    // Writes the list; false when the file cannot be written.
    bool Save() const;

    // Puts `path` first (an older entry of the same path moves up).
    void AddRecentFile(const std::string& path);
    const std::vector<std::string>& RecentFiles() const { return m_recentFiles; }

    const std::string& SettingsKey() const { return m_settingsKey; }
    const std::filesystem::path& File() const { return m_file; }

private:
    std::string GroupPath() const;

    std::string m_settingsKey;
    std::string m_applicationName;
    int m_maxRecentFiles;
    std::filesystem::path m_file;
    std::vector<std::string> m_recentFiles;
};

} // namespace platform
