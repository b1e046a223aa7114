/*
 * Finds the Wine prefix and turns Windows paths into Unix paths inside it. ResolveWindowsPath
 * first reduces the path to a list of components by text alone, then walks that list from the
 * drive's entry in dosdevices and takes the spelling found on disk for each component. The
 * location of the prefix is read from the environment at each call, so a change of WINEPREFIX
 * takes effect at once. Drive roots are recognised by device and inode, whatever path leads to the
 * folder. WildcardMatch works on two strings alone.
 */
#include "platform/Prefix.h"

#include "platform/CleanError.h"
#include "platform/DryRun.h"
#include "platform/Text.h"

#include <cstdlib>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winepfx {

namespace fs = std::filesystem;

fs::path PrefixPath() {
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0') {
        return fs::path(prefix);
    }
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset. Should the password database have no entry either, the result
    // below is "/.wine".
    if (home == nullptr || *home == '\0') {
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr) {
            home = entry->pw_dir;
        }
    }
    return fs::path(home != nullptr ? home : "/") / ".wine";
}

void RequirePrefix() {
    const fs::path prefix = PrefixPath();
    struct stat info {};
    if (stat(prefix.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw ECleanError(L"The Wine prefix " + Utf8ToWide(prefix.string()) +
                          L" does not exist. Set WINEPREFIX to the prefix to clean.");
    }
    // Wine makes both; a folder with neither is some other folder that
    // WINEPREFIX names by mistake.
    struct stat part {};
    // stat follows links, so a dosdevices that is itself a link to a folder is accepted.
    const bool drives = stat((prefix / "dosdevices").c_str(), &part) == 0 && S_ISDIR(part.st_mode);
    const bool hive = stat((prefix / "system.reg").c_str(), &part) == 0 && S_ISREG(part.st_mode);
    if (!drives && !hive) {
        throw ECleanError(L"The folder " + Utf8ToWide(prefix.string()) +
                          L" is not a Wine prefix: it has neither a dosdevices folder nor a "
                          L"system.reg file. Set WINEPREFIX to the prefix to clean.");
    }
}

static bool IsDriveLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

std::optional<fs::path> DrivePath(wchar_t letter) {
    if (!IsDriveLetter(letter)) {
        return std::nullopt;
    }
    const fs::path devices = PrefixPath() / "dosdevices";
    // Setting bit 0x20 lowers an ASCII letter: 'C' is 0x43 and becomes 0x63, 'c'. This holds only
    // for letters, hence the check at the top.
    const char lower = static_cast<char>(letter | 0x20);
    const char upper = static_cast<char>(lower - 'a' + 'A');
    struct stat info {};
    for (const char c : {lower, upper}) {
        fs::path link = devices / (std::string(1, c) + ":");
        // lstat looks at the link and not at its target, so a drive whose target is missing is
        // still found; ResolveWindowsPath then reports the path as not existing.
        if (lstat(link.c_str(), &info) == 0) {
            return link;
        }
    }
    return std::nullopt;
}

static bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool HasWildcards(std::wstring_view name) {
    return name.find_first_of(L"*?") != std::wstring_view::npos;
}

// The separator belongs to neither half: "C:\*.txt" gives "C:" and "*.txt", and ResolveWindowsPath
// takes "C:" as the drive's root. Without a separator the folder is empty.
std::pair<std::wstring, std::wstring> SplitLastComponent(std::wstring_view windowsPath) {
    const auto pos = windowsPath.find_last_of(L"\\/");
    if (pos == std::wstring_view::npos) {
        return {std::wstring(), std::wstring(windowsPath)};
    }
    return {std::wstring(windowsPath.substr(0, pos)), std::wstring(windowsPath.substr(pos + 1))};
}

// Finds the entry of a folder whose name equals `name` without regard to
// case; an exact match wins, as in Wine.
static std::optional<std::string> FindInFolder(const fs::path& folder, std::wstring_view name) {
    const std::string exact = WideToUtf8(name);
    struct stat info {};
    // The exact spelling costs one call and spares reading the folder. lstat also finds a link
    // whose target is gone.
    if (lstat((folder / exact).c_str(), &info) == 0) {
        return exact;
    }
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return std::nullopt;
    }
    const std::wstring wanted = FoldCase(name);
    std::optional<std::string> found;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view candidate(entry->d_name);
        if (candidate == "." || candidate == "..") {
            continue;
        }
        // When several names differ only in case and none is exact, the first one readdir returns
        // is taken.
        if (FoldCase(Utf8ToWide(candidate)) == wanted) {
            found = std::string(candidate);
            break;
        }
    }
    closedir(dir);
    return found;
}

std::optional<ResolvedPath> ResolveWindowsPath(std::wstring_view windowsPath) {
    if (windowsPath.size() < 2 || !IsDriveLetter(windowsPath[0]) || windowsPath[1] != L':') {
        return std::nullopt;
    }
    if (windowsPath.size() > 2 && !IsSeparator(windowsPath[2])) {
        return std::nullopt; // "C:name" is relative to the drive's current folder
    }
    const auto drive = DrivePath(windowsPath[0]);
    if (!drive) {
        return std::nullopt;
    }
    std::vector<std::wstring> components;
    std::size_t start = 2;
    while (start < windowsPath.size()) {
        while (start < windowsPath.size() && IsSeparator(windowsPath[start])) {
            ++start;
        }
        std::size_t end = start;
        while (end < windowsPath.size() && !IsSeparator(windowsPath[end])) {
            ++end;
        }
        // The part is empty when the path ends in separators, which therefore add no component.
        const std::wstring_view part = windowsPath.substr(start, end - start);
        if (part.empty() || part == L".") {
            // nothing
        } else if (part == L"..") {
            // ".." at the drive's root stays there: "C:\..\a" resolves like "C:\a".
            if (!components.empty()) {
                components.pop_back();
            }
        } else if (HasWildcards(part)) {
            return std::nullopt;
        } else {
            components.emplace_back(part);
        }
        start = end;
    }

    ResolvedPath result;
    result.trailingSeparator = windowsPath.size() > 2 && IsSeparator(windowsPath.back());
    fs::path current = *drive;
    struct stat info {};
    // Once present turns false it stays false, and the remaining components are appended as given
    // without a look at the disk.
    bool present = stat(current.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    for (const auto& component : components) {
        if (present) {
            if (auto onDisk = FindInFolder(current, component)) {
                current /= *onDisk;
                // An entry that DryRunRemoved reports counts as missing although it is still on
                // disk, and so does everything below it.
                present = lstat(current.c_str(), &info) == 0 && !DryRunRemoved(current);
                continue;
            }
            present = false;
        }
        current /= WideToUtf8(component);
    }
    result.unixPath = current;
    result.exists = present;
    // The second test catches a path with components that still ends at a root, such as a link
    // inside the drive that leads to "/" or to another drive's folder.
    result.isDriveRoot = components.empty() || (present && IsDriveRootFolder(current));
    return result;
}

// Both strings must already be folded, as characters are compared exactly. With mask "a*b" and
// name "axbb" the star first takes nothing, then "x", then "xb", and the last "b" matches.
static bool MatchFrom(std::wstring_view mask, std::wstring_view name) {
    // Greedy matching with one backtrack point for the last '*'.
    std::size_t m = 0, n = 0, starMask = std::wstring_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == L'?' || mask[m] == name[n])) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == L'*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::wstring_view::npos) {
            // Let the last star take one character more and retry the mask just behind it. Earlier
            // stars need no second try, since a longer run for them gains nothing the last star
            // could not take.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up; stars left in the mask match the empty rest.
    while (m < mask.size() && mask[m] == L'*') {
        ++m;
    }
    return m == mask.size();
}

bool WildcardMatch(std::wstring_view mask, std::wstring_view name) {
    const std::wstring foldedMask = FoldCase(mask);
    const std::wstring foldedName = FoldCase(name);
    if (MatchFrom(foldedMask, foldedName)) {
        return true;
    }
    // "name.*" also takes the name without an extension, so "*.*" takes all;
    // a mask ending in a bare dot takes names without an extension.
    if (foldedMask.size() >= 2 && foldedMask.ends_with(L".*")) {
        // "readme.*" fails against "README" above for want of a dot; cut to "readme" it matches.
        return MatchFrom(std::wstring_view(foldedMask).substr(0, foldedMask.size() - 2),
                         foldedName);
    }
    if (foldedMask.size() >= 2 && foldedMask.back() == L'.' &&
        foldedName.find(L'.') == std::wstring::npos) {
        // "*." becomes "*" here and takes "readme"; "a.txt" never gets this far because it holds a
        // dot.
        return MatchFrom(std::wstring_view(foldedMask).substr(0, foldedMask.size() - 1),
                         foldedName);
    }
    return false;
}

bool IsDriveRootFolder(const fs::path& unixPath) {
    struct stat target {};
    if (stat(unixPath.c_str(), &target) != 0) {
        return false;
    }
    struct stat other {};
    // "/" is tested by itself because the prefix need not have a drive that points to it.
    if (stat("/", &other) == 0 && other.st_dev == target.st_dev && other.st_ino == target.st_ino) {
        return true;
    }
    const fs::path devices = PrefixPath() / "dosdevices";
    DIR* dir = opendir(devices.c_str());
    if (dir == nullptr) {
        return false;
    }
    bool root = false;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        // Only names of the form "c:" are drive folders; other entries such as "c::" or "com1" are
        // passed over.
        if (name.size() != 2 || name[1] != ':' || !IsDriveLetter(static_cast<wchar_t>(name[0]))) {
            continue;
        }
        // stat follows the drive link, so its target is compared and not the link itself.
        if (stat((devices / name).c_str(), &other) == 0 && other.st_dev == target.st_dev &&
            other.st_ino == target.st_ino) {
            root = true;
            break;
        }
    }
    closedir(dir);
    return root;
}

} // namespace winepfx
