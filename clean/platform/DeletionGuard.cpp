/*
 * Decides whether an entry may be deleted by comparing its absolute path with the home folder, the
 * prefix and the prefix's drives. The constructor reads these places once, so later changes to
 * them need a new guard. Refusal splits a path into folder and name and resolves the folder;
 * RefusalIn joins the two again, and Judge applies the rules to the result. LinkIntoHome answers a
 * separate question, whether a path on a prefix drive really ends in the home folder.
 */
#include "platform/DeletionGuard.h"

#include "platform/Prefix.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

namespace winepfx {

namespace fs = std::filesystem;

namespace {

const wchar_t* const PREFIX_REASON = L"it is the Wine prefix or a folder that holds it";
const wchar_t* const HOME_REASON = L"it is your home folder or a folder that holds it";
const wchar_t* const IN_HOME_REASON =
    L"it lies directly in your home folder (only what lies in a folder of it may be deleted)";
const wchar_t* const SYSTEM_REASON = L"it is a system folder or lies directly in one";
const wchar_t* const PREFIX_OWN_REASON =
    L"it belongs to the Wine prefix itself (its registry files or drive links), not to one of "
    L"its drives";
const wchar_t* const OUTSIDE_REASON =
    L"it lies outside the prefix's drives and outside your home folder";

// The system's own folders directly below "/"; "lib" stands for every lib*.
const char* const SYSTEM_FOLDERS[] = {"bin", "boot", "dev",  "etc",  "home", "media",
                                      "mnt", "opt",  "proc", "root", "run",  "sbin",
                                      "srv", "sys",  "tmp",  "usr",  "var"};

bool IsSystemFolderName(std::string_view name) {
    if (name.rfind("lib", 0) == 0) {
        return true;
    }
    for (const char* folder : SYSTEM_FOLDERS) {
        if (name == folder) {
            return true;
        }
    }
    return false;
}

// `inner` lies strictly below `outer` (both absolute and normal).
bool IsBelow(const std::string& outer, const std::string& inner) {
    if (outer.empty()) {
        return false;
    }
    if (outer == "/") {
        return inner.size() > 1 && inner[0] == '/';
    }
    // The separator check keeps neighbours apart: "/home/annex" starts with "/home/ann", but the
    // character at position 9 is "e" and not "/", so it does not lie below it.
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
           inner[outer.size()] == '/';
}

bool IsSameOrAbove(const std::string& entry, const std::string& other) {
    return !other.empty() && (entry == other || IsBelow(entry, other));
}

std::string Join(const std::string& folder, std::string_view name) {
    std::string joined = folder;
    if (joined != "/") {
        joined += '/';
    }
    joined.append(name);
    return joined;
}

fs::path HomeFolder() {
    // HOME wins; the password database is asked only when HOME is unset or empty. An empty path
    // means that neither names a home folder.
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr) {
            home = entry->pw_dir;
        }
    }
    return home != nullptr ? fs::path(home) : fs::path();
}

std::string AsNamed(const fs::path& folder) {
    if (folder.empty()) {
        return {};
    }
    std::string text = fs::absolute(folder).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

} // namespace

std::string DeletionGuard::RealFolder(const fs::path& folder) {
    const fs::path absolute = fs::absolute(folder).lexically_normal();
    fs::path existing = absolute;
    fs::path rest;
    // Moves names from the end of existing to the front of rest until realpath succeeds. If
    // "/data/link" leads to "/srv/real" and holds no "new", then "/data/link/new/x" takes two
    // steps back and becomes "/srv/real/new/x". When even the root fails, the unresolved path is
    // returned.
    while (true) {
        char real[PATH_MAX];
        if (realpath(existing.c_str(), real) != nullptr) {
            fs::path result = fs::path(real) / rest;
            std::string text = result.lexically_normal().string();
            // Joining with an empty rest leaves a slash at the end, which would spoil the plain
            // text comparisons in IsBelow and Judge.
            while (text.size() > 1 && text.back() == '/') {
                text.pop_back();
            }
            return text;
        }
        if (!existing.has_relative_path()) {
            return absolute.string();
        }
        rest = existing.filename() / rest;
        existing = existing.parent_path();
    }
}

DeletionGuard::DeletionGuard()
    : mHome(HomeFolder().empty() ? std::string() : RealFolder(HomeFolder())),
      mPrefix(RealFolder(PrefixPath())), mHomeAsNamed(AsNamed(HomeFolder())),
      mPrefixAsNamed(AsNamed(PrefixPath())) {
    // A home folder of "/" (some service accounts) would put everything
    // below it: it opens nothing.
    if (mHome == "/" || mHomeAsNamed == "/") {
        // Both names go together; with empty strings the home rules in Judge match nothing,
        // neither to refuse nor to allow.
        mHome.clear();
        mHomeAsNamed.clear();
    }
    const fs::path devices = PrefixPath() / "dosdevices";
    DIR* dir = opendir(devices.c_str());
    if (dir == nullptr) {
        // Without drives in mDrives, Judge refuses everything below the prefix.
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() != 2 || name[1] != ':') {
            continue;
        }
        char real[PATH_MAX];
        if (realpath((devices / std::string(name)).c_str(), real) == nullptr) {
            continue;
        }
        const std::string drive(real);
        // A drive that leads out of the prefix, such as one mapped to "/", is left out and so
        // gives no permission of its own.
        if (IsBelow(mPrefix, drive)) {
            mDrives.push_back(drive);
        }
    }
    closedir(dir);
}

std::optional<std::wstring> DeletionGuard::Refusal(const fs::path& unixEntry) const {
    const fs::path normal = fs::absolute(unixEntry).lexically_normal();
    std::string name = normal.filename().string();
    fs::path folder = normal.parent_path();
    // "/a/b/" has an empty file name and the parent "/a/b"; this step turns them into the name "b"
    // in the folder "/a".
    if (name.empty()) { // a path that ended in "/"
        name = folder.filename().string();
        folder = folder.parent_path();
    }
    if (name.empty()) {
        return std::wstring(PREFIX_REASON); // "/" holds everything
    }
    return RefusalIn(RealFolder(folder), name);
}

std::optional<std::wstring> DeletionGuard::RefusalIn(const std::string& realFolder,
                                                     std::string_view name) const {
    // These names stand for another folder, so they are resolved first: ".." in "/a/b" is judged
    // as "/a". Other names are joined as they are, which keeps a link from being followed and
    // requires realFolder to be resolved already.
    if (name.empty() || name == "." || name == "..") {
        return Judge(RealFolder(Join(realFolder, name)));
    }
    return Judge(Join(realFolder, name));
}

std::optional<std::wstring> DeletionGuard::MaskRefusal(const std::string& realFolder) const {
    return mPlaces.MaskReason(realFolder);
}

std::optional<std::string> DeletionGuard::LinkIntoHome(const fs::path& unixEntry) const {
    const std::string real = RealFolder(unixEntry);
    if (!IsSameOrAbove(mHome, real) || IsBelow(mPrefix, real)) {
        return std::nullopt;
    }
    // Named on one of the prefix's own drives (not on Z:, where the home
    // folder is named as such), it left the prefix through a link.
    const fs::path relative =
        fs::path(AsNamed(unixEntry)).lexically_relative(AsNamed(PrefixPath() / "dosdevices"));
    if (relative.empty() || *relative.begin() == "..") {
        return std::nullopt;
    }
    const std::string drive = RealFolder(PrefixPath() / "dosdevices" / *relative.begin());
    for (const std::string& own : mDrives) {
        if (own == drive) {
            return real;
        }
    }
    return std::nullopt;
}

// The order matters: the general refusals come first, and only then do the two places that allow a
// deletion get their turn, a prefix drive and a deeper level of the home folder.
std::optional<std::wstring> DeletionGuard::Judge(const std::string& entry) const {
    if (IsSameOrAbove(entry, mHome) || IsSameOrAbove(entry, mHomeAsNamed)) {
        return std::wstring(HOME_REASON);
    }
    if (entry == "/" || IsSameOrAbove(entry, mPrefix) || IsSameOrAbove(entry, mPrefixAsNamed)) {
        return std::wstring(PREFIX_REASON);
    }
    const std::string parent = fs::path(entry).parent_path().string();
    if ((!mHome.empty() && parent == mHome) || (!mHomeAsNamed.empty() && parent == mHomeAsNamed)) {
        return std::wstring(IN_HOME_REASON);
    }
    // The first one or two components of the entry.
    const auto second = entry.find('/', 1);
    // For "/usr/share" second is 4, so first is "usr" and the entry is refused as two levels deep.
    // "/usr/share/x" has a third slash and passes on to the later rules. Without a second slash
    // the length is cut at the end of the text.
    const std::string_view first = std::string_view(entry).substr(1, second - 1);
    const bool oneOrTwoDeep =
        second == std::string::npos || entry.find('/', second + 1) == std::string::npos;
    if (oneOrTwoDeep && IsSystemFolderName(first)) {
        return std::wstring(SYSTEM_REASON);
    }
    if (auto reason = mPlaces.Reason(entry)) {
        return reason;
    }
    // Must be settled before the home rule below, as a prefix often lies in the home folder: with
    // the prefix "/home/ann/.wine", the entry "/home/ann/.wine/system.reg" is on no drive and is
    // refused here, while the home rule would allow it.
    if (IsBelow(mPrefix, entry)) {
        for (const std::string& drive : mDrives) {
            if (IsBelow(drive, entry)) {
                return std::nullopt;
            }
        }
        return std::wstring(PREFIX_OWN_REASON);
    }
    if (IsBelow(mHome, entry)) {
        return std::nullopt;
    }
    return std::wstring(OUTSIDE_REASON);
}

} // namespace winepfx
