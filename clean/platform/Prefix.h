// The Wine prefix that stands for "the Windows system" the tool cleans:
// its location, its drives and the resolution of Windows paths into it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winepfx {

// $WINEPREFIX when set and non-empty, else $HOME/.wine (the password
// database's home folder when HOME is unset), as Wine itself chooses.
std::filesystem::path PrefixPath();

// Throws ECleanError naming the prefix when it is no folder: nothing of
// the tool can work on a prefix that is not there.
void RequirePrefix();

// The drive folder of a letter: <prefix>/dosdevices/<letter>: (either case).
std::optional<std::filesystem::path> DrivePath(wchar_t letter);

struct ResolvedPath {
    // The Unix path; components that exist are spelled as on disk, the
    // first missing one and all after it as given.
    std::filesystem::path unixPath;
    bool exists = false;
    // No component below the drive ("C:", "C:\", "C:\a\.."), or a path whose
    // folder is the target of a drive link or "/" itself.
    bool isDriveRoot = false;
    // The Windows path ended in a separator ("C:\Windows\").
    bool trailingSeparator = false;
};

// Resolves an absolute Windows path ("C:\users\Bob\AppData") component by
// component without regard to letter case. "." and ".." are taken
// lexically. UNC paths, relative paths, paths without a drive or with an
// unknown drive, and paths with wildcards give no result.
std::optional<ResolvedPath> ResolveWindowsPath(std::wstring_view windowsPath);

// Splits a Windows path into its folder and its last component at the last
// backslash or slash ("C:\a\*.txt" -> "C:\a", "*.txt").
std::pair<std::wstring, std::wstring> SplitLastComponent(std::wstring_view windowsPath);

bool HasWildcards(std::wstring_view name);
// Windows wildcard rules: '*' any run of characters, '?' one character,
// no regard to case; a mask ending in ".*" also matches the name without
// the dot, so "*.*" matches every name; "*." matches names without a dot.
bool WildcardMatch(std::wstring_view mask, std::wstring_view name);

// True when the Unix folder is "/" or the target of one of the prefix's
// drive links (a folder no deletion may ever take).
bool IsDriveRootFolder(const std::filesystem::path& unixPath);

} // namespace winepfx
