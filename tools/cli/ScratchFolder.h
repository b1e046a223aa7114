// A private folder under $TMPDIR (or /tmp) for the tools' working copies,
// removed with its contents.
#pragma once

#include <string>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when the folder could not be created.
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// True when both paths name the same existing file.
bool IsSameFile(const std::string& a, const std::string& b);
