// A dry run: while one is active, the prefix's deletions are recorded
// instead of made, and every look-up (path resolution, file searches, hive
// reads) sees the prefix as those deletions would leave it. A preview thus
// reports exactly the lines of the real run without changing anything.
#pragma once

#include <filesystem>

namespace winepfx {

// Active while an object lives (one at a time); its end forgets what was
// recorded and the hives changed in memory.
class DryRun {
public:
    DryRun();
    ~DryRun();
    DryRun(const DryRun&) = delete;
    DryRun& operator=(const DryRun&) = delete;
};

bool DryRunActive();

// In a dry run: records the entry (a file, a link or a folder with its
// tree) as deleted and returns true; the caller then deletes nothing.
// Outside a dry run: false. The entry is named by its folder and name;
// the folder may be reached through links.
bool DryRunRemoves(const std::filesystem::path& unixEntry);
// The same for the entry `name` of an open folder.
bool DryRunRemovesAt(int dirFd, const char* name);

// The entry, or a folder above it, was recorded as deleted.
bool DryRunRemoved(const std::filesystem::path& unixEntry);

} // namespace winepfx
