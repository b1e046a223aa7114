// File and folder operations on the prefix, standing in for the Windows
// file search, file deletion and the shell's delete operation. Every path
// is a Windows path, resolved through Prefix.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winepfx {

// The Windows error codes the platform reports.
inline constexpr std::uint32_t ERROR_SUCCESS = 0;
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr std::uint32_t ERROR_BAD_DEV_TYPE = 66;
inline constexpr std::uint32_t ERROR_INVALID_NAME = 123;
inline constexpr std::uint32_t ERROR_DIR_NOT_EMPTY = 145;
inline constexpr std::uint32_t ERROR_FILENAME_TOO_LONG = 206;
inline constexpr std::uint32_t ERROR_GEN_FAILURE = 31;

// Maps an errno value of a failed look-up to the Windows code: ENOENT 2,
// ENOTDIR 3, EACCES/EPERM 5, ENAMETOOLONG 206, ENODEV/ENXIO/EREMOTE (a
// device or remote object of the wrong kind on the way) 66, others 31.
std::uint32_t WindowsErrorFromErrno(int error);

struct FindEntry {
    std::wstring name;
    bool isDirectory = false; // a folder, or a link to one
    bool isLink = false;      // the entry itself is a symbolic link
};

struct FindResult {
    std::optional<FindEntry> first;
    std::uint32_t error = ERROR_SUCCESS; // set when first is empty
};

// The file search: the pattern's folder is resolved, its last component may
// hold wildcards. Entries come in the platform's enumeration order: by name,
// compared without regard to case. "." and ".." are never reported. A
// pattern ending in a separator finds nothing (as on Windows).
FindResult FindFirst(std::wstring_view windowsPattern);
std::vector<FindEntry> FindAll(std::wstring_view windowsPattern, std::uint32_t* error = nullptr);

// True for an existing file (anything but a folder); false for folders.
bool FileExists(std::wstring_view windowsPath);
// The path's own last component is a symbolic link (whatever it points to).
bool IsSymbolicLink(std::wstring_view windowsPath);
// Why the entry may never be deleted (a drive root, or a place the
// DeletionGuard keeps), as the end of a log line; nothing when it may be.
// Paths that do not resolve give nothing: they are not found.
std::optional<std::wstring> DeletionRefusal(std::wstring_view windowsPath);
// The same for what a mask would delete: a mask in a drive root's folder or
// in the Windows folder or its system folders, or any file (or link) it
// matches that the guard keeps.
std::optional<std::wstring> MaskDeletionRefusal(std::wstring_view windowsMask);
// The real Unix path of an existing path that leads into the home folder
// only through a link on its way (C:\users\<user>\Documents and the like).
std::optional<std::string> LinkIntoHome(std::wstring_view windowsPath);

// Plain deletion of one file (a symbolic link is removed, never followed);
// what DeletionRefusal refuses is not deleted.
bool DeleteFile(std::wstring_view windowsPath);
// Removes an empty folder; a drive root is refused.
bool RemoveDirectory(std::wstring_view windowsPath);

// The shell's delete operation. sourceList is the shell's source list: the
// sources separated by one zero character and ended by two; it must fit in
// SHELL_SOURCE_LIST_MAX characters, the zeros included, or the whole
// operation is refused (ERROR_FILENAME_TOO_LONG) and nothing is deleted.
// A source whose last component has wildcards deletes the matching entries
// of its folder: files, and folders with their whole trees unless
// FOF_FILES_ONLY is set. Any other source deletes that file or that folder
// tree. Deletion is permanent and link-safe: a symbolic link is removed,
// never entered. A source that is a drive root, or wildcards in a drive
// root's folder or in the Windows folder or its system folders, is refused
// (ERROR_ACCESS_DENIED), as is a source the
// DeletionGuard keeps; a match of a wildcard source that the guard keeps is
// left alone and counts as an error. Returns 0 on success, else
// the first error met; everything that could be deleted is deleted.
inline constexpr std::size_t SHELL_SOURCE_LIST_MAX = 254;
inline constexpr unsigned FOF_SILENT = 0x0004;
inline constexpr unsigned FOF_NO_CONFIRMATION = 0x0010;
inline constexpr unsigned FOF_FILES_ONLY = 0x0080;
inline constexpr unsigned FOF_NO_ERROR_UI = 0x0400;
std::uint32_t ShellDelete(std::wstring_view sourceList, unsigned flags);

} // namespace winepfx
