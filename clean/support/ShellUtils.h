// Shell deletion and shell folder look-ups. Paths are Windows paths.
#pragma once

#include "platform/CleanError.h"

#include <string>

// Owner window of shell operations; the platform shows no shell interface.
using HWND = void*;

inline constexpr unsigned FOF_SILENT = 0x0004;
inline constexpr unsigned FOF_NOCONFIRMATION = 0x0010;
inline constexpr unsigned FOF_FILESONLY = 0x0080;
inline constexpr unsigned FOF_NOERRORUI = 0x0400;
// What EraseFolder and EraseFileMask pass: 0x414 and 0x494.
inline constexpr unsigned FOLDER_TREE_FLAGS = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
inline constexpr unsigned FILE_MASK_FLAGS = FOLDER_TREE_FLAGS | FOF_FILESONLY;

inline constexpr int CSIDL_PROGRAMS = 2;
inline constexpr int CSIDL_PERSONAL = 5;
inline constexpr int CSIDL_SENDTO = 9;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 16;
inline constexpr int CSIDL_COMMON_PROGRAMS = 23;
inline constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 25;
inline constexpr int CSIDL_APPDATA = 26;
inline constexpr int CSIDL_LOCAL_APPDATA = 28;
inline constexpr int CSIDL_COMMON_APPDATA = 35;
inline constexpr int CSIDL_PROGRAM_FILES = 38;
inline constexpr int CSIDL_PROGRAM_FILES_COMMON = 43;
inline constexpr int CSIDL_COMMON_DOCUMENTS = 46;
inline constexpr int CSIDL_COMMON_PICTURES = 54;

// The source list the shell takes holds at most this many characters, the
// two terminating zeros included; longer paths are refused (false), never
// cut: a folder path of at most 248 characters, a mask of at most 252.
inline constexpr std::size_t SHELL_SOURCE_LIST_SIZE = 254;

// Deletes everything in the folder, then the folder itself; true only if
// both succeed. A drive root is refused; a folder that is a symbolic link is
// removed as the link, and nothing it points to is touched.
bool DeleteFolderTree(HWND aOwner, const std::wstring& aPath, unsigned aFlags);
// Deletes what the mask matches; true when the shell reports success.
bool DeleteByMask(HWND aOwner, const std::wstring& aMask, unsigned aFlags);

// The folder's path when the prefix has the folder; empty otherwise.
std::wstring GetSpecialFolder(int aCsidl);
// The folder's path; throws ECleanError "SHGetSpecialFolderLocation error: "
// and the system's text when the prefix cannot locate it.
std::wstring GetShellFolder(int aCsidl);
// Without a trailing backslash; empty when there is none.
std::wstring GetProgramFilesDir();
std::wstring GetCommonFilesDir();
