// The program's own path, and the file search tests of the tool.
//
// GetProgramPath and GetProgramBaseName give the program's Unix file; the
// tests of FolderExists and MaskExists take Windows paths in the prefix.
// (Plain file existence, file deletion and folder enumeration are the
// platform's: winepfx::FileExists, DeleteFile, FindAll in FileOps.h.)
#pragma once

#include <string>

std::wstring GetProgramPath();
// The file name of GetProgramPath without its extension.
std::wstring GetProgramBaseName();

// The first match of a file search (wildcards allowed) is a folder. With
// no match the result is true only for the error code 66 (bad device type).
bool FolderExists(const std::wstring& aPath);
// Some match is not a folder (a symbolic link counts as a file, even one
// to a folder); without a match, FolderExists's rule.
bool MaskExists(const std::wstring& aMask);
