// The registry of the prefix: Wine's hive files behind the four root keys,
// and the registry object the tool uses (the operations of the platform's
// registry class, nothing more).
//
//   HKEY_LOCAL_MACHINE   system.reg
//   HKEY_CURRENT_USER    user.reg
//   HKEY_USERS\.Default  userdef.reg
//   HKEY_USERS\<SID>     user.reg, the SID its header names (the current user;
//                        other users are not kept by the prefix)
//   HKEY_CLASSES_ROOT    HKEY_LOCAL_MACHINE\Software\Classes
//
// Names match without regard to case. Changes are refused while the prefix's
// Wine server runs (it would write its own copy back over them) and are
// written atomically; a root key, a hive's top key and the keys of the
// protected places (ProtectedPlaces.h) are never deleted.
#pragma once

#include "platform/HiveFile.h"
#include "platform/WineServer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace winepfx {

inline constexpr std::uint32_t ROOT_CLASSES_ROOT = 0x80000000u;
inline constexpr std::uint32_t ROOT_CURRENT_USER = 0x80000001u;
inline constexpr std::uint32_t ROOT_LOCAL_MACHINE = 0x80000002u;
inline constexpr std::uint32_t ROOT_USERS = 0x80000003u;

// Drops the parsed hives kept in memory (they are also re-read whenever the
// file's size, time or inode changed).
void ForgetLoadedHives();

// Removes the replacement files an interrupted hive write left beside the
// hives (or beside their targets, for hives that are links).
void RemoveStaleHiveReplacements();

// The key is a root key or the top of a hive below HKEY_USERS (".Default",
// the user's SID): keys no deletion may take.
bool IsTopKey(std::uint32_t root, std::wstring_view key);

// A key path with its components joined by one backslash (none leading,
// trailing or doubled), as keys are compared.
std::wstring NormalizeKey(std::wstring_view key);

enum class RegistryAccess { Read, Full };

class Registry {
public:
    explicit Registry(RegistryAccess access = RegistryAccess::Full);
    virtual ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // The root: one of the four handle values; any other value is a root
    // under which no key is found.
    void SetRootKey(std::uint32_t root) {
        mRoot = root;
        CloseKey();
    }
    std::uint32_t RootKey() const { return mRoot; }
    RegistryAccess Access() const { return mAccess; }

    // Key paths are taken from the root ("Software\Vendor"; a leading
    // backslash is ignored). Keys are never created: OpenKey with
    // canCreate set fails for a missing key.
    bool OpenKey(std::wstring_view key, bool canCreate);
    bool OpenKeyReadOnly(std::wstring_view key);
    void CloseKey();
    bool HasCurrentKey() const { return mOpen; }
    const std::wstring& CurrentPath() const { return mCurrentPath; }

    // A key exists when the hive holds its block or a block below it.
    bool KeyExists(std::wstring_view key);
    // Deletes the key with its whole subtree. False when it does not exist,
    // is a root or top key, or the access is read-only. Throws ECleanError
    // when the Wine server runs or the hive cannot be written.
    bool DeleteKey(std::wstring_view key);

    // On the open key; the empty name is the default value.
    bool ValueExists(std::wstring_view name);
    // A string (REG_SZ or REG_EXPAND_SZ, in any form Wine writes them); a
    // missing value reads as empty; any other type throws ECleanError
    // "Invalid data type for '<name>'".
    std::wstring ReadString(std::wstring_view name);
    // The names of the open key's values, in the hive's order.
    std::vector<std::wstring> ValueNames();
    bool DeleteValue(std::wstring_view name);

private:
    RegistryAccess mAccess;
    std::uint32_t mRoot = ROOT_CURRENT_USER;
    bool mOpen = false;
    std::wstring mCurrentPath;
};

} // namespace winepfx
