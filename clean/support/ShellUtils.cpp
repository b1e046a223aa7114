#include "support/ShellUtils.h"

#include "platform/FileOps.h"
#include "platform/Prefix.h"
#include "platform/ShellFolders.h"

#include <sys/stat.h>

namespace {

// The shell's source list: the sources, each ended by a zero, and one more
// zero; empty when it would not fit the shell's buffer.
std::wstring SourceList(const std::wstring& aSource) {
    if (aSource.size() + 2 > SHELL_SOURCE_LIST_SIZE) {
        return {};
    }
    std::wstring list = aSource;
    list.push_back(L'\0');
    list.push_back(L'\0');
    return list;
}

bool IsExistingFolder(const std::optional<std::wstring>& aPath) {
    if (!aPath) {
        return false;
    }
    const auto resolved = winepfx::ResolveWindowsPath(*aPath);
    struct stat info {};
    return resolved && resolved->exists && stat(resolved->unixPath.c_str(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

std::wstring WithoutTrailingBackslash(std::wstring aPath) {
    if (!aPath.empty() && aPath.back() == L'\\') {
        aPath.pop_back();
    }
    return aPath;
}

} // namespace

bool DeleteFolderTree(HWND aOwner, const std::wstring& aPath, unsigned aFlags) {
    (void)aOwner;
    const std::wstring list = SourceList(aPath + L"\\*.*");
    if (list.empty()) {
        return false;
    }
    const auto resolved = winepfx::ResolveWindowsPath(aPath);
    // The folder itself is judged before its contents: the contents of the
    // home folder lie below it, the home folder does not.
    if (!resolved || resolved->isDriveRoot || winepfx::DeletionRefusal(aPath)) {
        return false;
    }
    // A folder that is a link (say into the user's home) goes as the link:
    // what it points to is not the folder that was named.
    if (winepfx::IsSymbolicLink(aPath)) {
        return winepfx::DeleteFile(aPath);
    }
    if (winepfx::ShellDelete(list, aFlags) != winepfx::ERROR_SUCCESS) {
        return false;
    }
    return winepfx::RemoveDirectory(aPath);
}

bool DeleteByMask(HWND aOwner, const std::wstring& aMask, unsigned aFlags) {
    (void)aOwner;
    const std::wstring list = SourceList(aMask);
    if (list.empty()) {
        return false;
    }
    return winepfx::ShellDelete(list, aFlags) == winepfx::ERROR_SUCCESS;
}

std::wstring GetSpecialFolder(int aCsidl) {
    const auto path = winepfx::ShellFolderPath(aCsidl);
    return IsExistingFolder(path) ? *path : std::wstring();
}

std::wstring GetShellFolder(int aCsidl) {
    const auto path = winepfx::ShellFolderPath(aCsidl);
    if (!path) {
        throw ECleanError(L"SHGetSpecialFolderLocation error: The parameter is incorrect.");
    }
    if (!winepfx::ResolveWindowsPath(*path)) {
        throw ECleanError(
            L"SHGetSpecialFolderLocation error: The system cannot find the path specified.");
    }
    return *path;
}

std::wstring GetProgramFilesDir() {
    return WithoutTrailingBackslash(winepfx::ShellFolderPath(CSIDL_PROGRAM_FILES).value_or(L""));
}

std::wstring GetCommonFilesDir() {
    return WithoutTrailingBackslash(
        winepfx::ShellFolderPath(CSIDL_PROGRAM_FILES_COMMON).value_or(L""));
}
