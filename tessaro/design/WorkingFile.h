// The working file of a replacement: written while it has no name, so a
// process killed while writing it leaves nothing behind, and linked into the
// target's folder only when it is whole. Where the file system cannot make a
// file without a name, a hidden, locked ".tessaro-XXXXXX" file stands in for
// it; one whose owner is gone is removed by the next replacement in that
// folder (or by SweepStaleWorkingFiles).
#pragma once

#include "design/DesignFileIO.h"
#include "design/DesignResult.h"

#include <string>

// The prefix of every name a working file ever carries on disk. Such a name
// never ends in ".dst" or ".dsb", and it is hidden.
inline constexpr const char* WORKING_FILE_PREFIX = ".tessaro-";

class WorkingFile {
public:
    WorkingFile() = default;
    WorkingFile(WorkingFile&& other) noexcept;
    WorkingFile& operator=(WorkingFile&&) = delete;
    WorkingFile(const WorkingFile&) = delete;
    WorkingFile& operator=(const WorkingFile&) = delete;
    // Removes a working file that was not linked in.
    ~WorkingFile();

    // A new, empty working file in `folder` with permissions `mode`.
    static WorkingFile Create(const std::string& folder, int mode, DesignResult& result);

    int Fd() const { return m_fd.Get(); }
    bool IsUnnamed() const { return m_unnamed; }

    // The file itself, with no name on disk: a private file that goes with
    // its last descriptor.
    UniqueFd TakeUnnamed();

    // Syncs the file and renames it over `targetPath` (in the same folder).
    DesignResult ReplaceTarget(const std::string& targetPath);
    // Syncs the file and gives it the name `targetPath`, which must not exist:
    // an existing file there is never replaced (the result says EEXIST).
    DesignResult LinkAs(const std::string& targetPath, bool& exists);

private:
    DesignResult SyncAndName(std::string& namedPath);

    UniqueFd m_fd;
    std::string m_folder;
    std::string m_namedPath; // the hidden name while the file has one
    bool m_unnamed = false;
};

// Removes the hidden working files in `folder` whose writer has ended
// without finishing them. Files a running process holds are left alone.
void SweepStaleWorkingFiles(const std::string& folder);

// Points of a replacement where a test may stop the process.
enum class ReplaceStage {
    Created, // the working file exists, nothing written yet
    Synced,  // the working file is whole and on disk
    Named,   // the working file has its hidden name, just before the rename
    Replaced // the rename is done
};
// Test seam: called at each stage; nullptr switches it off.
void SetReplaceStageHookForTesting(void (*hook)(ReplaceStage));
// Test seam: pretend the file system cannot make unnamed files.
void DisableUnnamedWorkingFilesForTesting(bool disable);
