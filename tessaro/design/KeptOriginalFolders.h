// The folders in which the operator has been told, once, where tessaro keeps
// the originals of the stitch files it compiles there. They are kept in a
// file of one folder path a line (in the program's state folder), so that a
// shop that loads many designs a day is told once per folder, not once per
// start.
#pragma once

#include <set>
#include <string>

// Its name in the program's state folder.
inline constexpr const char* KEPT_ORIGINAL_FOLDERS_FILE = "kept-original-folders";

class KeptOriginalFolders {
public:
    explicit KeptOriginalFolders(std::string file);

    // True the first time for `folder` (the same folder by another path
    // counts as the same); it is remembered from then on, on disk when the
    // file can be written, else for as long as the program runs.
    bool FirstTimeIn(const std::string& folder);

    const std::string& File() const { return m_file; }

private:
    void ReadFile();

    std::string m_file;
    bool m_read = false;
    std::set<std::string> m_told;
};
