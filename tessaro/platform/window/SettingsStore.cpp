/*
 * Holds the recent-file list in memory and moves it to and from a configuration file on request.
 * Load replaces the list, AddRecentFile changes it in memory, and nothing reaches the file until
 * Save is called. Load and Save each open the file anew and use the same group path, so both
 * depend on the key and name given at construction.
 */
#include "platform/window/SettingsStore.h"

#include "platform/config/ConfigPaths.h"

#include <wx/fileconf.h>

#include <algorithm>

namespace platform {

// A negative limit becomes 0, with which Load reads no entries and AddRecentFile leaves the list
// empty.
SettingsStore::SettingsStore(std::string settingsKey, std::string applicationName,
                             int maxRecentFiles, std::filesystem::path file)
    : m_settingsKey(std::move(settingsKey)), m_applicationName(std::move(applicationName)),
      m_maxRecentFiles(std::max(maxRecentFiles, 0)), m_file(std::move(file)) {}

std::string SettingsStore::GroupPath() const {
    return "/" + m_settingsKey + "/" + m_applicationName + "/Recent File List";
}

void SettingsStore::Load() {
    m_recentFiles.clear();
    // The error-code form of exists reports a failed lookup as false instead of throwing.
    std::error_code error;
    if (!std::filesystem::exists(m_file, error))
        return;
    wxFileConfig config(wxString::FromUTF8(m_applicationName), wxString::FromUTF8(m_settingsKey),
                        wxString(m_file.native()), wxString(), wxCONFIG_USE_LOCAL_FILE);
    config.SetPath(wxString::FromUTF8(GroupPath()));
    // Reading stops at the first missing or empty entry: with File1 and File3 present, just File1
    // is loaded.
    for (int i = 1; i <= m_maxRecentFiles; ++i) {
        wxString value;
        if (!config.Read(wxString::Format("File%d", i), &value) || value.empty())
            break;
        m_recentFiles.push_back(value.utf8_string());
    }
}

bool SettingsStore::Save() const {
    if (!EnsureFolderOf(m_file))
        return false;
    wxFileConfig config(wxString::FromUTF8(m_applicationName), wxString::FromUTF8(m_settingsKey),
                        wxString(m_file.native()), wxString(), wxCONFIG_USE_LOCAL_FILE);
    // The old group goes first; otherwise a list that shrank from four entries to two would leave
    // File3 and File4 behind for the next Load.
    config.DeleteGroup(wxString::FromUTF8(GroupPath()));
    config.SetPath(wxString::FromUTF8(GroupPath()));
    for (std::size_t i = 0; i < m_recentFiles.size(); ++i)
        config.Write(wxString::Format("File%zu", i + 1), wxString::FromUTF8(m_recentFiles[i]));
    return config.Flush();
}

// With a limit of 4 and the list A B C D, adding C gives C A B D, and adding E gives E A B C.
// Paths are compared as exact text, so two spellings of one file are two entries.
void SettingsStore::AddRecentFile(const std::string& path) {
    std::erase(m_recentFiles, path);
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (static_cast<int>(m_recentFiles.size()) > m_maxRecentFiles)
        m_recentFiles.resize(m_maxRecentFiles);
}

} // namespace platform
