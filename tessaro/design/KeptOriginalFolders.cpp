/*
 * Remembers which folders the operator has been told about, in a set backed by a text file. The
 * file is read at the first question, and a folder new to the set is appended to it.
 */
#include "design/KeptOriginalFolders.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// Resolves links and relative parts so that two paths to one folder share a key; a path that
// cannot be resolved is its own key.
std::string SameFolderKey(const std::string& folder) {
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) != nullptr)
        return resolved;
    return folder;
}

} // namespace

KeptOriginalFolders::KeptOriginalFolders(std::string file) : m_file(std::move(file)) {}

void KeptOriginalFolders::ReadFile() {
    m_read = true;
    std::ifstream in(m_file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            m_told.insert(line);
}

bool KeptOriginalFolders::FirstTimeIn(const std::string& folder) {
    if (!m_read)
        ReadFile();
    const std::string key = SameFolderKey(folder);
    if (!m_told.insert(key).second)
        return false;
    // A name with a line break cannot be one line of the file: it is
    // remembered for this run only.
    if (key.find('\n') != std::string::npos)
        return true;
    std::error_code error;
    const std::filesystem::path path(m_file);
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    // Appending keeps the folders already listed.
    std::ofstream out(m_file, std::ios::app);
    out << key << '\n';
    return true;
}
