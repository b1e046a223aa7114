#include "platform/Registry.h"

#include "platform/CleanError.h"
#include "platform/DryRun.h"
#include "platform/Prefix.h"
#include "platform/ProtectedPlaces.h"
#include "platform/Text.h"
#include "platform/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace winepfx {

namespace fs = std::filesystem;

// ---- the hive files ----

namespace {

// A parsed hive with the identity its file had on disk, by which LoadHive decides whether the copy
// still holds.
struct LoadedHive {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    HiveFile hive;
};

// Map entries keep their address while others come and go, so a pointer from LoadHive stays good
// until its own entry is replaced or erased.
std::map<fs::path, LoadedHive>& HiveCache() {
    static std::map<fs::path, LoadedHive> cache;
    return cache;
}

// A file renamed over the old one shows by its inode even if size and time agree; the nanoseconds
// tell apart two writes within one second.
bool SameFile(const LoadedHive& loaded, const struct stat& info) {
    return loaded.device == info.st_dev && loaded.inode == info.st_ino &&
           loaded.size == info.st_size && loaded.modified.tv_sec == info.st_mtim.tv_sec &&
           loaded.modified.tv_nsec == info.st_mtim.tv_nsec;
}

std::wstring Where(const fs::path& file) {
    return Utf8ToWide(file.string());
}

std::string ReadWhole(const fs::path& file) {
    std::string text;
    if (const int error = ReadWholeFile(file, text); error != 0) {
        throw ECleanError(L"Cannot read the registry file " + Where(file) + L": " +
                          Utf8ToWide(std::strerror(error)));
    }
    return text;
}

// The parsed hive, or nullptr when the prefix has no such file.
HiveFile* LoadHive(const fs::path& file) {
    struct stat info {};
    auto& cache = HiveCache();
    if (stat(file.c_str(), &info) != 0) {
        // A hive deleted from disk must not live on in the cache.
        cache.erase(file);
        return nullptr;
    }
    auto found = cache.find(file);
    if (found != cache.end() && SameFile(found->second, info)) {
        return &found->second.hive;
    }
    LoadedHive loaded;
    try {
        loaded.hive = HiveFile::Parse(ReadWhole(file));
    } catch (const HiveFormatError& error) {
        throw ECleanError(L"The registry file " + Where(file) + L" cannot be read: " +
                          Utf8ToWide(error.what()));
    }
    // The identity was taken before the file was read. A file that changes during the read thus
    // differs from it at the next call and is parsed again.
    loaded.device = info.st_dev;
    loaded.inode = info.st_ino;
    loaded.size = info.st_size;
    loaded.modified = info.st_mtim;
    auto& slot = cache[file];
    // The cache is touched only after a complete parse, so a failed one never leaves a half-filled
    // entry.
    slot = std::move(loaded);
    return &slot.hive;
}

// Writes the hive beside the old file and renames it over, so the prefix
// holds either the old or the new file at every moment.
void SaveHive(const fs::path& file, const HiveFile& hive) {
    // Asked again at every write: a server started during the run would
    // write its own copy of the registry back over this one.
    RefuseWhileServerRuns();
    if (const int error = ReplaceFileAtomically(file, hive.Serialize()); error != 0) {
        throw ECleanError(L"Cannot write the registry file " + Where(file) + L": " +
                          Utf8ToWide(std::strerror(error)));
    }
    // The cached hive is the one just written; remember the new file's identity.
    struct stat written {};
    auto found = HiveCache().find(file);
    if (found != HiveCache().end() && stat(file.c_str(), &written) == 0) {
        found->second.device = written.st_dev;
        found->second.inode = written.st_ino;
        found->second.size = written.st_size;
        found->second.modified = written.st_mtim;
    } else {
        // Without a known identity the entry is dropped and the next LoadHive reads the file
        // again. The hive parameter refers to that entry, so nothing may use it after this.
        HiveCache().erase(file);
    }
}

struct HiveLocation {
    fs::path file;
    std::wstring path; // below the hive's top; empty: the top key itself
};

std::wstring Join(std::wstring_view a, std::wstring_view b) {
    if (a.empty()) {
        return std::wstring(b);
    }
    if (b.empty()) {
        return std::wstring(a);
    }
    return std::wstring(a) + L"\\" + std::wstring(b);
}

// The current user's SID as user.reg names it ("...\User\S-1-5-21-...");
// HKEY_USERS shows that user's hive under it, as in Wine.
std::wstring CurrentUserSid(const fs::path& prefix) {
    const HiveFile* hive = LoadHive(prefix / "user.reg");
    if (hive == nullptr) {
        return {};
    }
    const std::wstring root = hive->RelativeTo();
    const auto last = root.find_last_of(L'\\');
    // A backslash at position 0 has no parent before it, and last - 1 would wrap around below.
    if (last == std::wstring::npos || last == 0) {
        return {};
    }
    const auto before = root.find_last_of(L'\\', last - 1);
    const std::wstring parent = root.substr(before == std::wstring::npos ? 0 : before + 1,
                                            last - (before == std::wstring::npos ? 0 : before + 1));
    // For "REGISTRY\User\S-1-5-21-0-0-0-1000" last is 13 and before is 8, so parent is the 4
    // characters from 9, "User", and the SID is what follows 13. Any other parent gives an empty
    // result, which Locate takes as no SID.
    return EqualNoCase(parent, L"User") ? root.substr(last + 1) : std::wstring();
}

std::optional<HiveLocation> Locate(std::uint32_t root, std::wstring_view key) {
    const fs::path prefix = PrefixPath();
    const std::wstring path = NormalizeKey(key);
    switch (root) {
    case ROOT_LOCAL_MACHINE:
        return HiveLocation{prefix / "system.reg", path};
    case ROOT_CLASSES_ROOT:
        // An empty key gives "Software\Classes" here and not an empty path, so an empty path in
        // the result does not cover this root's top; IsTopKey does.
        return HiveLocation{prefix / "system.reg", Join(L"Software\\Classes", path)};
    case ROOT_CURRENT_USER:
        return HiveLocation{prefix / "user.reg", path};
    case ROOT_USERS: {
        const auto stop = path.find(L'\\');
        // Without a backslash stop is npos and substr takes the whole path, which then names the
        // top of a user's hive.
        const std::wstring first = path.substr(0, stop);
        const std::wstring below =
            stop == std::wstring::npos ? std::wstring() : path.substr(stop + 1);
        if (EqualNoCase(first, L".Default")) {
            return HiveLocation{prefix / "userdef.reg", below};
        }
        // Reached only for names other than .Default, so user.reg is not loaded for those.
        // ".Default\Software" has already led to "Software" in userdef.reg.
        if (const std::wstring sid = CurrentUserSid(prefix);
            !sid.empty() && EqualNoCase(first, sid)) {
            return HiveLocation{prefix / "user.reg", below};
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Link keys (System\CurrentControlSet and the like) lead to their targets
// in the machine hive; the other hives hold no links the tool could follow.
std::wstring FollowLinks(const HiveFile& hive, const HiveLocation& where, bool followLast) {
    // An empty path is the hive's top, which cannot be a link.
    if (where.file.filename() != "system.reg" || where.path.empty()) {
        return where.path;
    }
    return hive.ResolveLinks(where.path, L"\\Registry\\Machine\\", followLast);
}

} // namespace

// Drops leading, trailing and doubled backslashes, so that "\Software\\Vendor\" becomes
// "Software\Vendor" and spellings of one key compare equal apart from case. A slash is kept as
// part of a name.
std::wstring NormalizeKey(std::wstring_view key) {
    std::wstring out;
    std::size_t start = 0;
    while (start < key.size()) {
        auto stop = key.find(L'\\', start);
        if (stop == std::wstring_view::npos) {
            stop = key.size();
        }
        if (stop > start) {
            if (!out.empty()) {
                out += L'\\';
            }
            out += key.substr(start, stop - start);
        }
        start = stop + 1;
    }
    return out;
}

// Tells the keys DeleteKey must refuse: the root itself and, under ROOT_USERS, a single component
// such as ".Default", which stands for a whole hive.
bool IsTopKey(std::uint32_t root, std::wstring_view key) {
    const std::wstring path = NormalizeKey(key);
    if (path.empty()) {
        return true;
    }
    return root == ROOT_USERS && path.find(L'\\') == std::wstring::npos;
}

namespace {

// Changes the cached hive in place (a change that fails leaves it as it
// was or drops it from the cache) and writes it out; a dry run keeps the
// change in memory only, where the run's later reads see it.
template <typename Change> bool ChangeHive(const HiveLocation& where, Change change) {
    HiveFile* loaded = LoadHive(where.file);
    if (loaded == nullptr) {
        return false;
    }
    bool done = false;
    try {
        done = change(*loaded);
    } catch (const std::runtime_error& error) {
        // The change may have stopped halfway, so the copy in memory is given up; the file has not
        // been touched yet.
        HiveCache().erase(where.file);
        throw ECleanError(L"The registry file " + Where(where.file) + L" was left unchanged: " +
                          Utf8ToWide(error.what()));
    }
    // In a dry run the recorded identity stays that of the unchanged file, which is why LoadHive
    // goes on returning the altered hive.
    if (done && !DryRunActive()) {
        try {
            SaveHive(where.file, *loaded);
        } catch (...) {
            // The cached hive now holds a change that may not be on disk; dropping it makes the
            // next read start from the file.
            HiveCache().erase(where.file);
            throw;
        }
    }
    return done;
}

} // namespace

// This also discards the changes a dry run has kept in memory, and ends the life of every pointer
// LoadHive has returned.
void ForgetLoadedHives() {
    HiveCache().clear();
}

void RemoveStaleHiveReplacements() {
    const fs::path prefix = PrefixPath();
    // These are the three files Locate can name; a hive added there belongs in this list too.
    for (const char* hive : {"system.reg", "user.reg", "userdef.reg"}) {
        RemoveStaleReplacements(prefix / hive);
    }
}

// ---- the registry object ----

Registry::Registry(RegistryAccess access) : mAccess(access) {}

Registry::~Registry() = default;

bool Registry::OpenKey(std::wstring_view key, bool canCreate) {
    (void)canCreate; // keys are never created
    // The old key is closed first, so a failed open leaves no key open instead of the previous
    // one.
    CloseKey();
    if (!KeyExists(key)) {
        return false;
    }
    mOpen = true;
    mCurrentPath = NormalizeKey(key);
    return true;
}

bool Registry::OpenKeyReadOnly(std::wstring_view key) {
    return OpenKey(key, false);
}

void Registry::CloseKey() {
    mOpen = false;
    mCurrentPath.clear();
}

bool Registry::KeyExists(std::wstring_view key) {
    const auto where = Locate(mRoot, key);
    if (!where) {
        // ROOT_USERS has no hive of its own, so Locate finds nothing for its top key, which exists
        // all the same.
        return mRoot == ROOT_USERS && NormalizeKey(key).empty();
    }
    // The top of a hive counts as present without a look at its file.
    if (where->path.empty()) {
        return true;
    }
    const HiveFile* hive = LoadHive(where->file);
    return hive != nullptr && hive->KeyExists(FollowLinks(*hive, *where, true));
}

bool Registry::DeleteKey(std::wstring_view key) {
    if (mAccess != RegistryAccess::Full || IsTopKey(mRoot, key) || ProtectedKeyReason(mRoot, key)) {
        return false;
    }
    const auto where = Locate(mRoot, key);
    if (!where || where->path.empty() || !KeyExists(key)) {
        return false;
    }
    if (mOpen && EqualNoCase(mCurrentPath, NormalizeKey(key))) {
        CloseKey();
    }
    return ChangeHive(*where, [&](HiveFile& hive) {
        return hive.DeleteSubtree(FollowLinks(hive, *where, false));
    });
}

bool Registry::ValueExists(std::wstring_view name) {
    if (!mOpen) {
        return false;
    }
    const auto where = Locate(mRoot, mCurrentPath);
    if (!where) {
        return false;
    }
    const HiveFile* hive = LoadHive(where->file);
    return hive != nullptr && hive->FindValue(FollowLinks(*hive, *where, true), name) != nullptr;
}

std::wstring Registry::ReadString(std::wstring_view name) {
    if (!mOpen) {
        return {};
    }
    const auto where = Locate(mRoot, mCurrentPath);
    const HiveFile* hive = where ? LoadHive(where->file) : nullptr;
    const HiveValue* value =
        hive != nullptr ? hive->FindValue(FollowLinks(*hive, *where, true), name) : nullptr;
    if (value == nullptr) {
        return {};
    }
    // A missing value reads as empty text, but one of another type, such as a dword, throws, so
    // callers can tell the two apart.
    if (value->type != REG_SZ && value->type != REG_EXPAND_SZ) {
        throw ECleanError(L"Invalid data type for '" + std::wstring(name) + L"'");
    }
    return HiveFile::DataAsString(value->data);
}

std::vector<std::wstring> Registry::ValueNames() {
    std::vector<std::wstring> names;
    if (!mOpen) {
        return names;
    }
    const auto where = Locate(mRoot, mCurrentPath);
    const HiveFile* hive = where ? LoadHive(where->file) : nullptr;
    const HiveKey* key =
        hive != nullptr ? hive->FindKey(FollowLinks(*hive, *where, true)) : nullptr;
    if (key != nullptr) {
        for (const HiveValue& value : key->values) {
            names.push_back(value.name);
        }
    }
    return names;
}

bool Registry::DeleteValue(std::wstring_view name) {
    if (!mOpen || mAccess != RegistryAccess::Full) {
        return false;
    }
    const auto where = Locate(mRoot, mCurrentPath);
    if (!where || !ValueExists(name)) {
        return false;
    }
    return ChangeHive(*where, [&](HiveFile& hive) {
        // Links are followed to the end here, as in ValueExists, so the value removed is the one
        // that was found.
        return hive.DeleteValue(FollowLinks(hive, *where, true), name);
    });
}

} // namespace winepfx
