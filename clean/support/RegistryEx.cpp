/*
 * Each call works through its own registry object, with read access for the look-up and full
 * access for the deletion, and tests for existence first, so a missing key passes quietly.
 */
#include "support/RegistryEx.h"

std::wstring ReadRegString(HKEY aRoot, const std::wstring& aKey, const std::wstring& aName,
                           const std::wstring& aDefault) {
    std::wstring result = aDefault;
    HRegistry registry(winepfx::RegistryAccess::Read);
    registry.SetRootKey(aRoot);
    if (registry.OpenKeyReadOnly(aKey)) {
        // A value that exists but is empty replaces the default.
        if (registry.ValueExists(aName)) {
            result = registry.ReadString(aName);
        }
        registry.CloseKey();
    }
    return result;
}

void RemoveRegKey(HKEY aRoot, const std::wstring& aKey) {
    HRegistry registry(winepfx::RegistryAccess::Full);
    registry.SetRootKey(aRoot);
    if (registry.KeyExists(aKey)) {
        registry.DeleteKey(aKey);
    }
}
