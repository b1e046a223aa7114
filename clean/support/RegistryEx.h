// The tool's registry class and its two registry routines.
#pragma once

#include "platform/CleanError.h"
#include "platform/Registry.h"

#include <cstdint>
#include <string>

using HKEY = std::uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = winepfx::ROOT_CLASSES_ROOT;
inline constexpr HKEY HKEY_CURRENT_USER = winepfx::ROOT_CURRENT_USER;
inline constexpr HKEY HKEY_LOCAL_MACHINE = winepfx::ROOT_LOCAL_MACHINE;
inline constexpr HKEY HKEY_USERS = winepfx::ROOT_USERS;

// Uses only what the platform's registry class provides.
class HRegistry : public winepfx::Registry {
public:
    using winepfx::Registry::Registry;
};

// The named value (empty name: the default value) read as a string, or
// aDefault when the key or the value is missing. Throws ECleanError when the
// value holds no string. Never creates the key.
std::wstring ReadRegString(HKEY aRoot, const std::wstring& aKey, const std::wstring& aName,
                           const std::wstring& aDefault);
// Deletes the key with all its subkeys if it exists.
void RemoveRegKey(HKEY aRoot, const std::wstring& aKey);
