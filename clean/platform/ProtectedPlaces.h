// The protected places of a prefix: folders and registry keys that hold
// what the system and every program share. No entry may delete one of them
// as a whole; what lies below them may go ("C:\Program Files\Vendor",
// "Software\Vendor"). The table, with the reason of each row, is in
// ProtectedPlaces.cpp; DeletionGuard.h and Registry.h consult it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winepfx {

class ProtectedPlaces {
public:
    // Reads the folder rows as the prefix has them now: its Windows folder,
    // its profiles and the shell folders its registry names, each resolved
    // through the prefix's drives and links.
    ProtectedPlaces();

    // The row's reason when the entry is a protected folder. The entry is
    // a real path as DeletionGuard judges it: the real path of the folder
    // that holds it, and its own name (a link is the link). A folder that
    // is a link is protected both as the link and as its target.
    std::optional<std::wstring> Reason(const std::string& entry) const;
    // The reason when a mask in this folder (a real path) is refused as a
    // whole: the Windows folder and its system folders.
    std::optional<std::wstring> MaskReason(const std::string& realFolder) const;

private:
    struct Place {
        std::wstring folded; // the path, case folded
        std::wstring reason;
        bool noMasks = false;
    };
    void Add(std::wstring_view windowsPath, const std::wstring& reason, bool noMasks);

    std::vector<Place> mPlaces;
};

// The row's reason when the registry key (below one of the four roots) is
// a protected key; nothing when it may be deleted.
std::optional<std::wstring> ProtectedKeyReason(std::uint32_t root, std::wstring_view key);

} // namespace winepfx
