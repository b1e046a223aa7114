#include "platform/ProtectedPlaces.h"

#include "platform/CleanError.h"
#include "platform/DeletionGuard.h"
#include "platform/FileOps.h"
#include "platform/Prefix.h"
#include "platform/Registry.h"
#include "platform/ShellFolders.h"
#include "platform/Text.h"

namespace winepfx {

namespace fs = std::filesystem;

namespace {

// Where a folder row's path comes from.
enum class From {
    Drive,              // a Windows path as written
    WindowsFolder,      // below the Windows folder (SystemRoot)
    CurrentVersion,     // a folder value of HKLM\Software\Microsoft\Windows\CurrentVersion
    EachProfile,        // below every folder of C:\users
    UserShellFolders,   // every value of the user's Shell Folders key
    CommonShellFolders, // every value of the machine's Shell Folders key
};

// What path means depends on from. It is a full Windows path for Drive, a subfolder for
// WindowsFolder and EachProfile (empty for the folder itself), and a value name for
// CurrentVersion. The two shell folder sources do not read it, since they take all string values
// of their key.
struct FolderRow {
    From from;
    const wchar_t* path;
    const wchar_t* reason;
    bool noMasks; // no mask may empty it either
};

// The protected folders. Shell folders are taken as the prefix's registry
// names them, and also in Wine's default places, for the values a prefix
// may lack.
constexpr FolderRow FOLDER_ROWS[] = {
    {From::WindowsFolder, L"", L"it is the Windows folder", true},
    {From::WindowsFolder, L"system32", L"it is the Windows system folder", true},
    {From::WindowsFolder, L"syswow64", L"it is the Windows system folder of 32-bit programs", true},
    {From::Drive, L"C:\\Program Files", L"it holds every installed program", false},
    {From::Drive, L"C:\\Program Files (x86)", L"it holds every installed 32-bit program", false},
    {From::CurrentVersion, L"ProgramFilesDir", L"it holds every installed program", false},
    {From::CurrentVersion, L"ProgramFilesDir (x86)", L"it holds every installed 32-bit program",
     false},
    {From::Drive, L"C:\\ProgramData", L"it holds the data all programs share", false},
    {From::Drive, L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu",
     L"it is the Start Menu all users share", false},
    {From::Drive, L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs",
     L"it is the Programs menu all users share", false},
    {From::Drive, L"C:\\users", L"it holds every user's profile", false},
    {From::EachProfile, L"", L"it is a user's profile folder", false},
    {From::EachProfile, L"Desktop", L"it is a shell folder of a profile (Desktop)", false},
    {From::EachProfile, L"Documents", L"it is a shell folder of a profile (Documents)", false},
    {From::EachProfile, L"Downloads", L"it is a shell folder of a profile (Downloads)", false},
    {From::EachProfile, L"Music", L"it is a shell folder of a profile (Music)", false},
    {From::EachProfile, L"Pictures", L"it is a shell folder of a profile (Pictures)", false},
    {From::EachProfile, L"Videos", L"it is a shell folder of a profile (Videos)", false},
    {From::EachProfile, L"Templates", L"it is a shell folder of a profile (Templates)", false},
    {From::EachProfile, L"Favorites", L"it is a shell folder of a profile (Favorites)", false},
    {From::EachProfile, L"Contacts", L"it is a shell folder of a profile (Contacts)", false},
    {From::EachProfile, L"Links", L"it is a shell folder of a profile (Links)", false},
    {From::EachProfile, L"Saved Games", L"it is a shell folder of a profile (Saved Games)", false},
    {From::EachProfile, L"Searches", L"it is a shell folder of a profile (Searches)", false},
    {From::EachProfile, L"AppData", L"it holds the application data of a profile", false},
    {From::EachProfile, L"AppData\\Roaming", L"it is a shell folder of a profile (AppData)", false},
    {From::EachProfile, L"AppData\\Local", L"it is a shell folder of a profile (Local AppData)",
     false},
    {From::EachProfile, L"AppData\\LocalLow", L"it is a shell folder of a profile (LocalLow)",
     false},
    {From::EachProfile, L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu",
     L"it is a shell folder of a profile (Start Menu)", false},
    {From::EachProfile, L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs",
     L"it is a shell folder of a profile (Programs)", false},
    {From::EachProfile, L"AppData\\Roaming\\Microsoft\\Windows\\SendTo",
     L"it is a shell folder of a profile (SendTo)", false},
    {From::UserShellFolders, L"", L"it is one of your shell folders", false},
    {From::CommonShellFolders, L"", L"it is a shell folder all users share", false},
};

// Relative to a root: the constructor reads this same key once under HKEY_CURRENT_USER and once
// under HKEY_LOCAL_MACHINE.
constexpr const wchar_t* SHELL_FOLDERS_KEY =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const wchar_t* CURRENT_VERSION_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion";

// Every string value of a key, with its name.
std::vector<std::pair<std::wstring, std::wstring>> StringValues(std::uint32_t root,
                                                                const wchar_t* key) {
    std::vector<std::pair<std::wstring, std::wstring>> values;
    try {
        Registry registry(RegistryAccess::Read);
        registry.SetRootKey(root);
        // A missing key is no error here; it just gives an empty list.
        if (!registry.OpenKeyReadOnly(key)) {
            return values;
        }
        for (const std::wstring& name : registry.ValueNames()) {
            // The inner try keeps a failure to one value: the loop goes on and the other folders
            // stay protected. With the outer try alone, the first value that is no string would
            // drop all those after it.
            try {
                if (std::wstring value = registry.ReadString(name); !value.empty()) {
                    values.emplace_back(name, std::move(value));
                }
            } catch (const ECleanError&) {
                // not a string: names no folder
            }
        }
    } catch (const ECleanError&) {
        // an unreadable hive names no folders; the registry steps report it
    }
    return values;
}

// Stored places and queried paths both go through here, so they compare without regard to case. On
// a case-sensitive disk "/p/Windows" and "/p/windows" are then one place, and protection covers
// both spellings.
std::wstring Folded(const std::string& path) {
    return FoldCase(Utf8ToWide(path));
}

// ProtectedKeyReason compares key as a whole path, so a row protects that key alone and not the
// keys below it.
struct KeyRow {
    std::uint32_t root; // 0: under every root (below HKEY_USERS: in every hive there)
    const wchar_t* key; // "*": every key one level below the root
    const wchar_t* reason;
};

// The protected registry keys.
constexpr KeyRow KEY_ROWS[] = {
    {0, L"Software", L"it holds the settings of every program"},
    {0, L"Software\\Classes", L"it holds every file type and COM registration"},
    {0, L"Software\\Classes\\CLSID", L"it holds every COM class"},
    {0, L"Software\\Classes\\Interface", L"it holds every COM interface"},
    {0, L"Software\\Classes\\TypeLib", L"it holds every type library"},
    {0, L"Software\\Microsoft", L"it holds the settings of Windows itself"},
    {0, L"Software\\Wine", L"it holds Wine's own settings"},
    {0, L"Software\\Policies", L"it holds the policies of the system and its programs"},
    {0, L"System", L"it holds the configuration of the system"},
    {ROOT_CLASSES_ROOT, L"CLSID", L"it holds every COM class"},
    {ROOT_CLASSES_ROOT, L"Interface", L"it holds every COM interface"},
    {ROOT_CLASSES_ROOT, L"TypeLib", L"it holds every type library"},
    {ROOT_USERS, L"*", L"it is a user's whole registry"},
};

} // namespace

// Takes a snapshot: folders created, or shell folder values changed, after construction are not
// covered by this object. The row order decides the wording, because Reason returns the first
// match. A profile's Desktop that the registry also names is reported with the EachProfile reason.
ProtectedPlaces::ProtectedPlaces() {
    for (const FolderRow& row : FOLDER_ROWS) {
        const std::wstring reason = row.reason;
        switch (row.from) {
        case From::Drive:
            Add(row.path, reason, row.noMasks);
            break;
        case From::WindowsFolder: {
            // The default is set first, so a failed read still leaves a path to protect. The row
            // "system32" then gives "C:\windows\system32", and the empty row gives the Windows
            // folder itself.
            std::wstring folder = L"C:\\windows";
            try {
                folder = WindowsDirectory();
            } catch (const ECleanError&) {
                // an unreadable hive: Wine's default place
            }
            if (*row.path != L'\0') {
                folder += std::wstring(L"\\") + row.path;
            }
            Add(folder, reason, row.noMasks);
            break;
        }
        case From::CurrentVersion: {
            Registry registry(RegistryAccess::Read);
            registry.SetRootKey(ROOT_LOCAL_MACHINE);
            // When the value cannot be read, just this row is left out; the Drive rows still name
            // the default Program Files folders.
            try {
                if (registry.OpenKeyReadOnly(CURRENT_VERSION_KEY)) {
                    Add(registry.ReadString(row.path), reason, row.noMasks);
                }
            } catch (const ECleanError&) {
            }
            break;
        }
        case From::EachProfile:
            // The profiles are listed anew for each row of this kind, so a row such as "Desktop"
            // yields one place for each profile that has the folder. A profile that is a link to a
            // folder counts too, since isDirectory follows links.
            for (const FindEntry& profile : FindAll(L"C:\\users\\*")) {
                if (!profile.isDirectory) {
                    continue;
                }
                std::wstring folder = L"C:\\users\\" + profile.name;
                if (*row.path != L'\0') {
                    folder += std::wstring(L"\\") + row.path;
                }
                Add(folder, reason, row.noMasks);
            }
            break;
        case From::UserShellFolders:
        case From::CommonShellFolders: {
            const std::uint32_t root =
                row.from == From::UserShellFolders ? ROOT_CURRENT_USER : ROOT_LOCAL_MACHINE;
            for (const auto& [name, folder] : StringValues(root, SHELL_FOLDERS_KEY)) {
                // The value's name goes into the reason to tell the folders apart: a value
                // "Personal" gives "it is one of your shell folders (Personal)".
                Add(folder, reason + L" (" + name + L")", row.noMasks);
            }
            break;
        }
        }
    }
}

void ProtectedPlaces::Add(std::wstring_view windowsPath, const std::wstring& reason, bool noMasks) {
    const auto resolved = ResolveWindowsPath(windowsPath);
    if (!resolved || !resolved->exists || resolved->isDriveRoot) {
        return; // what is not there cannot be deleted; drive roots are refused anyway
    }
    const fs::path& path = resolved->unixPath;
    // The folder as placed (a link is the link) and what it leads to.
    const std::string placed =
        DeletionGuard::RealFolder(path.parent_path()) + "/" + path.filename().string();
    const std::string target = DeletionGuard::RealFolder(path);
    mPlaces.push_back({Folded(placed), reason, noMasks});
    if (target != placed) {
        mPlaces.push_back({Folded(target), reason, noMasks});
    }
}

// Only an equal path matches. A file inside a protected folder gets no reason, so the contents of
// a Desktop may be deleted while the Desktop itself is kept.
std::optional<std::wstring> ProtectedPlaces::Reason(const std::string& entry) const {
    const std::wstring folded = Folded(entry);
    for (const Place& place : mPlaces) {
        if (place.folded == folded) {
            return place.reason;
        }
    }
    return std::nullopt;
}

// The argument is the folder a mask works in, not an entry the mask matches.
std::optional<std::wstring> ProtectedPlaces::MaskReason(const std::string& realFolder) const {
    const std::wstring folded = Folded(realFolder);
    for (const Place& place : mPlaces) {
        // noMasks is part of the match and not tested after it: the same folder may also be stored
        // by a row without the flag, and the search must then go on to the row that has it. In
        // FOLDER_ROWS only the Windows folder, system32 and syswow64 set it, so a mask in a
        // profile's Desktop gets no reason here.
        if (place.noMasks && place.folded == folded) {
            return place.reason + L": no mask may empty it";
        }
    }
    return std::nullopt;
}

// A null result means only that no row names the key. Roots are not judged here: an empty key
// gives nothing, whichever root it belongs to.
std::optional<std::wstring> ProtectedKeyReason(std::uint32_t root, std::wstring_view key) {
    if (root != ROOT_CLASSES_ROOT && root != ROOT_CURRENT_USER && root != ROOT_LOCAL_MACHINE &&
        root != ROOT_USERS) {
        return std::nullopt; // no key is found under an unknown root
    }
    std::wstring path = NormalizeKey(key);
    if (root == ROOT_USERS) {
        // A path without a backslash is the top key of one hive below HKEY_USERS, which the "*"
        // row protects whatever its name is.
        if (!path.empty() && path.find(L'\\') == std::wstring::npos) {
            for (const KeyRow& row : KEY_ROWS) {
                if (row.root == ROOT_USERS && std::wstring_view(row.key) == L"*") {
                    return std::wstring(row.reason);
                }
            }
        }
        // Below HKEY_USERS each hive has the keys of every root.
        const auto stop = path.find(L'\\');
        // The hive's name is cut off so that the rows for any root fit: ".Default\Software\Wine"
        // has its first backslash at 8 and leaves "Software\Wine".
        path = stop == std::wstring::npos ? std::wstring() : path.substr(stop + 1);
    }
    if (path.empty()) {
        return std::nullopt; // the root itself: refused as a root key
    }
    for (const KeyRow& row : KEY_ROWS) {
        // The "*" row is left out because it stands for a level and not for a name; a key really
        // called "*" must not match it. The rest is plain text comparison, which is why CLSID has
        // one row below Software\Classes and another directly below HKEY_CLASSES_ROOT.
        // "Software\Vendor" equals no row and gives nothing.
        if ((row.root == 0 || row.root == root) && std::wstring_view(row.key) != L"*" &&
            EqualNoCase(path, row.key)) {
            return std::wstring(row.reason);
        }
    }
    return std::nullopt;
}

} // namespace winepfx
