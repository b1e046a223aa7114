// Where a deletion may happen at all, whatever path an entry takes to get
// there (a drive such as Z: maps to "/", links inside a drive lead out).
//
// Never deleted: the prefix and every folder above it, the home folder and
// every folder above it, the system's own folders (/bin, /etc, /home,
// /lib*, /tmp, /usr, /var ...) and what lies directly in them, what lies
// directly in the home folder (Wine links Downloads and others to the home
// folder itself when it has no such folder), the protected places of the
// prefix (ProtectedPlaces.h), and the prefix's own files outside its drives
// (hives, dosdevices). Everything else may be deleted only when it lies
// below a folder of the home folder or inside a drive folder of the prefix.
//
// Entries are judged by their real place: the real path of the folder that
// holds them, and their own name (an entry that is a link is the link).
#pragma once

#include "platform/ProtectedPlaces.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winepfx {

class DeletionGuard {
public:
    // Reads the home folder, the prefix and its drives as they are now.
    DeletionGuard();

    // Why the entry must not be deleted; nothing when it may.
    std::optional<std::wstring> Refusal(const std::filesystem::path& unixEntry) const;
    // The same for the entry `name` of a folder given by its real path.
    std::optional<std::wstring> RefusalIn(const std::string& realFolder,
                                          std::string_view name) const;
    // Why no mask may delete in this folder (a real path) at all.
    std::optional<std::wstring> MaskRefusal(const std::string& realFolder) const;
    // The real path when the entry lies at or below the home folder only
    // through a link (a prefix folder that leads into the home folder).
    std::optional<std::string> LinkIntoHome(const std::filesystem::path& unixEntry) const;

    // The real path of a folder: links and "." or ".." resolved as far as
    // the folder exists, the missing rest appended as written.
    static std::string RealFolder(const std::filesystem::path& folder);

private:
    std::optional<std::wstring> Judge(const std::string& entry) const;

    std::string mHome;   // real path; empty: no home folder known
    std::string mPrefix; // real path of the prefix
    // As named (absolute, without links resolved): a home folder or prefix
    // reached through a link is kept under that name too.
    std::string mHomeAsNamed;
    std::string mPrefixAsNamed;
    std::vector<std::string> mDrives; // drive folders that lie inside the prefix
    ProtectedPlaces mPlaces;
};

} // namespace winepfx
