// A private folder under $TMPDIR (or /tmp when it is unset or empty, and
// where the owner allows, when $TMPDIR cannot hold one), removed with
// everything in it. The folder is locked while its owner
// lives, so folders that killed processes left behind are removed by the
// next scratch folder made with the same prefix.
#pragma once

#include <string>

// Where a scratch folder may be made.
enum class ScratchPlace {
    Base,      // under the scratch base only: an unusable $TMPDIR is an error
    BaseOrTmp, // under /tmp where $TMPDIR cannot hold one (a desktop's
               // thumbnailer sandbox shows its own /tmp and not $TMPDIR)
};

class ScratchFolder {
public:
    // A folder "<prefix>-XXXXXX" under the scratch base.
    explicit ScratchFolder(const std::string& prefix, ScratchPlace place = ScratchPlace::Base);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool Ok() const { return !m_path.empty(); }
    // Empty when the folder could not be made; Error() says why.
    const std::string& Path() const { return m_path; }
    // "TMPDIR /x cannot hold a temporary folder: No such file or directory"
    const std::string& Error() const { return m_error; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    bool MakeIn(const std::string& base, const std::string& prefix);

    std::string m_path;
    std::string m_error;
    int m_lockFd = -1;
};

// $TMPDIR when it is set and not empty, else /tmp.
std::string ScratchBase();

// Removes the folders "<prefix>-XXXXXX" in `base` that belong to this user
// and that no living process holds.
void SweepStaleScratchFolders(const std::string& base, const std::string& prefix);
