// Shell folders, the Windows folder and the system folder of the prefix,
// read from its registry as Wine writes them, with Wine's defaults where a
// value is missing. Results are Windows paths ("C:\users\bob\Documents").
#pragma once

#include <optional>
#include <string>

namespace winepfx {

// The folder of a shell folder id (CSIDL) as the registry gives it:
// "Shell Folders" of user.reg for the user's folders, of system.reg for
// the common ones, ProgramFilesDir/CommonFilesDir for 38 and 43. No result
// for an id the prefix does not know.
std::optional<std::wstring> ShellFolderPath(int csidl);

// SystemRoot under HKLM\Software\Microsoft\Windows NT\CurrentVersion, else
// "C:\windows"; the system folder is its "system32".
std::wstring WindowsDirectory();
std::wstring SystemDirectory();

// The user name Wine gives the profile: $USER, else the password database.
std::wstring ProfileUserName();

} // namespace winepfx
