/*
 * Maps folder ids to Windows paths through a fixed table that gives each id a registry value and a
 * default. A lookup asks the registry first, with a read-only Registry object made for that one
 * read, and takes the default when the read gives nothing. The Windows folder is found the same
 * way, and the system folder is built from it. Nothing is cached here, so each call reads the
 * registry again.
 */
#include "platform/ShellFolders.h"

#include "platform/CleanError.h"
#include "platform/Registry.h"
#include "platform/Text.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace winepfx {

namespace {

constexpr const wchar_t* SHELL_FOLDERS_KEY =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const wchar_t* CURRENT_VERSION_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion";
constexpr const wchar_t* NT_CURRENT_VERSION_KEY =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion";

// Where Wine keeps each folder, and the value Wine gives it by default
// ("%USER%" is the profile's user name).
struct FolderEntry {
    // The scan stops at the first row with this id, so a second row for the same id would never be
    // used.
    int csidl;
    std::uint32_t root;
    const wchar_t* key;
    const wchar_t* value;
    const wchar_t* fallback;
};

// Rows under HKEY_CURRENT_USER have %USER% in their default and rows under HKEY_LOCAL_MACHINE do
// not; a new row should keep to that.
constexpr FolderEntry SHELL_FOLDERS[] = {
    {2, ROOT_CURRENT_USER, SHELL_FOLDERS_KEY, L"Programs",
     L"C:\\users\\%USER%\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
    {5, ROOT_CURRENT_USER, SHELL_FOLDERS_KEY, L"Personal", L"C:\\users\\%USER%\\Documents"},
    {9, ROOT_CURRENT_USER, SHELL_FOLDERS_KEY, L"SendTo",
     L"C:\\users\\%USER%\\AppData\\Roaming\\Microsoft\\Windows\\SendTo"},
    {16, ROOT_CURRENT_USER, SHELL_FOLDERS_KEY, L"Desktop", L"C:\\users\\%USER%\\Desktop"},
    {23, ROOT_LOCAL_MACHINE, SHELL_FOLDERS_KEY, L"Common Programs",
     L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
    {25, ROOT_LOCAL_MACHINE, SHELL_FOLDERS_KEY, L"Common Desktop", L"C:\\users\\Public\\Desktop"},
    {26, ROOT_CURRENT_USER, SHELL_FOLDERS_KEY, L"AppData", L"C:\\users\\%USER%\\AppData\\Roaming"},
    {28, ROOT_CURRENT_USER, SHELL_FOLDERS_KEY, L"Local AppData",
     L"C:\\users\\%USER%\\AppData\\Local"},
    {35, ROOT_LOCAL_MACHINE, SHELL_FOLDERS_KEY, L"Common AppData", L"C:\\ProgramData"},
    {38, ROOT_LOCAL_MACHINE, CURRENT_VERSION_KEY, L"ProgramFilesDir", L"C:\\Program Files"},
    {43, ROOT_LOCAL_MACHINE, CURRENT_VERSION_KEY, L"CommonFilesDir",
     L"C:\\Program Files\\Common Files"},
    {46, ROOT_LOCAL_MACHINE, SHELL_FOLDERS_KEY, L"Common Documents",
     L"C:\\users\\Public\\Documents"},
    {54, ROOT_LOCAL_MACHINE, SHELL_FOLDERS_KEY, L"CommonPictures", L"C:\\users\\Public\\Pictures"},
};

// A registry string, or nothing when it is missing, empty or no string.
std::optional<std::wstring> ReadValue(std::uint32_t root, const wchar_t* key, const wchar_t* name) {
    Registry registry(RegistryAccess::Read);
    registry.SetRootKey(root);
    if (!registry.OpenKeyReadOnly(key)) {
        return std::nullopt;
    }
    // ReadString gives an empty string for a missing value and throws for a value that is no
    // string. Both end in the nullopt below, so callers need only one fallback.
    try {
        std::wstring value = registry.ReadString(name);
        if (!value.empty()) {
            return value;
        }
    } catch (const ECleanError&) {
    }
    return std::nullopt;
}

} // namespace

// An empty USER counts as unset. The password entry is that of the real user id, and a fixed name
// is the last resort.
std::wstring ProfileUserName() {
    if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') {
        return Utf8ToWide(user);
    }
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr) {
        return Utf8ToWide(entry->pw_name);
    }
    return L"user";
}

std::optional<std::wstring> ShellFolderPath(int csidl) {
    for (const auto& entry : SHELL_FOLDERS) {
        if (entry.csidl != csidl) {
            continue;
        }
        // A registry value is returned as it stands; only the default below has its marker
        // replaced.
        if (auto value = ReadValue(entry.root, entry.key, entry.value)) {
            return value;
        }
        std::wstring fallback = entry.fallback;
        const std::wstring marker = L"%USER%";
        if (const auto pos = fallback.find(marker); pos != std::wstring::npos) {
            fallback.replace(pos, marker.size(), ProfileUserName());
        }
        return fallback;
    }
    return std::nullopt;
}

std::wstring WindowsDirectory() {
    return ReadValue(ROOT_LOCAL_MACHINE, NT_CURRENT_VERSION_KEY, L"SystemRoot")
        .value_or(L"C:\\windows");
}

std::wstring SystemDirectory() {
    return WindowsDirectory() + L"\\system32";
}

} // namespace winepfx
