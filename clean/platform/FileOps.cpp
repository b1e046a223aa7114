/*
 * Searches and deletes files and folders of the prefix by Windows path, which ResolveWindowsPath
 * first turns into a Unix path. A deletion goes through fixed steps: resolve, ask DeletionGuard,
 * let a dry run record the entry, and only then touch the disk, so a preview refuses what the real
 * run refuses. ShellDelete checks its whole source list before it hands the sources one by one to
 * DeleteOneSource, which picks the entries and lets TreeEraser remove them relative to open
 * folders. TreeEraser keeps its first error, and ShellDelete returns the first one over all
 * sources.
 */
#include "platform/FileOps.h"

#include "platform/DeletionGuard.h"
#include "platform/DryRun.h"
#include "platform/Prefix.h"
#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winepfx {

namespace fs = std::filesystem;

// Zero is the one input that gives ERROR_SUCCESS, and a value without a case of its own becomes
// ERROR_GEN_FAILURE. TreeEraser relies on this: a noted failure must never read as "no error yet".
std::uint32_t WindowsErrorFromErrno(int error) {
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
        return ERROR_FILENAME_TOO_LONG;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENODEV:
    case ENXIO:
    case EREMOTE:
        return ERROR_BAD_DEV_TYPE;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Follows links, because DT_LNK says nothing about the target. DT_UNKNOWN, which some file systems
// report instead of a type, takes the same way through fstatat. A dangling link fails there and
// counts as no folder.
static bool IsDirectoryEntry(int dirFd, const dirent& entry) {
    if (entry.d_type == DT_DIR) {
        return true;
    }
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) {
        return false;
    }
    struct stat info {};
    return fstatat(dirFd, entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// Asks about the entry itself, so a link to a folder is true both here and in IsDirectoryEntry. A
// caller that wants real folders only has to test both flags.
static bool IsLinkEntry(int dirFd, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) {
        return entry.d_type == DT_LNK;
    }
    struct stat info {};
    return fstatat(dirFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

std::vector<FindEntry> FindAll(std::wstring_view windowsPattern, std::uint32_t* error) {
    std::uint32_t status = ERROR_SUCCESS;
    std::vector<FindEntry> found;
    auto [folder, last] = SplitLastComponent(windowsPattern);
    if (last.empty()) {
        status = ERROR_FILE_NOT_FOUND;
    } else if (!HasWildcards(last)) {
        const auto resolved = ResolveWindowsPath(windowsPattern);
        struct stat info {};
        if (!resolved) {
            status = ERROR_PATH_NOT_FOUND;
        } else if (resolved->isDriveRoot) {
            status = ERROR_FILE_NOT_FOUND;
        } else if (!resolved->exists) {
            // The missing path alone cannot tell which code fits, so its folder is resolved too.
            // For "C:\a\b.txt" the result is 2 when C:\a exists and 3 when C:\a is missing as
            // well.
            const auto parent = ResolveWindowsPath(folder);
            status = parent && parent->exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        } else {
            // stat follows a link and lstat does not, so a link to a folder sets both flags and a
            // dangling link sets only isLink. The reported name comes from the resolved path and
            // thus has the spelling on disk, not that of the pattern.
            const bool isDir =
                stat(resolved->unixPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
            const bool isLink =
                lstat(resolved->unixPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
            found.push_back({Utf8ToWide(resolved->unixPath.filename().string()), isDir, isLink});
        }
    } else {
        const auto resolved = ResolveWindowsPath(folder);
        DIR* dir = nullptr;
        if (!resolved || !resolved->exists) {
            status = resolved && HasWildcards(folder) ? ERROR_INVALID_NAME : ERROR_PATH_NOT_FOUND;
        } else if ((dir = opendir(resolved->unixPath.c_str())) == nullptr) {
            status = errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : WindowsErrorFromErrno(errno);
        } else {
            while (const dirent* entry = readdir(dir)) {
                const std::string_view name(entry->d_name);
                if (name == "." || name == "..") {
                    continue;
                }
                std::wstring wide = Utf8ToWide(name);
                // readdir still lists what a dry run has only recorded as deleted, so those
                // entries are left out here.
                if (WildcardMatch(last, wide) &&
                    !DryRunRemoved(resolved->unixPath / std::string(name))) {
                    found.push_back({std::move(wide), IsDirectoryEntry(dirfd(dir), *entry),
                                     IsLinkEntry(dirfd(dir), *entry)});
                }
            }
            closedir(dir);
            // readdir gives no useful order, so the matches are sorted by folded name. Names that
            // differ only in case compare as equal, and their order among themselves is not fixed.
            std::sort(found.begin(), found.end(), [](const FindEntry& a, const FindEntry& b) {
                return FoldCase(a.name) < FoldCase(b.name);
            });
            if (found.empty()) {
                status = ERROR_FILE_NOT_FOUND;
            }
        }
    }
    if (error != nullptr) {
        *error = status;
    }
    return found;
}

// Goes through FindAll, so with wildcards the whole folder is read and sorted, and the first match
// is the first by name rather than the first on disk.
FindResult FindFirst(std::wstring_view windowsPattern) {
    FindResult result;
    auto all = FindAll(windowsPattern, &result.error);
    if (!all.empty()) {
        result.first = std::move(all.front());
        result.error = ERROR_SUCCESS;
    }
    return result;
}

bool FileExists(std::wstring_view windowsPath) {
    const auto resolved = ResolveWindowsPath(windowsPath);
    // A trailing separator asks for a folder, so "C:\a.txt\" is no file even when C:\a.txt exists.
    if (!resolved || !resolved->exists || resolved->trailingSeparator) {
        return false;
    }
    struct stat info {};
    if (stat(resolved->unixPath.c_str(), &info) == 0) {
        return !S_ISDIR(info.st_mode);
    }
    return lstat(resolved->unixPath.c_str(), &info) == 0; // a dangling link
}

bool IsSymbolicLink(std::wstring_view windowsPath) {
    const auto resolved = ResolveWindowsPath(windowsPath);
    struct stat info {};
    return resolved && resolved->exists && lstat(resolved->unixPath.c_str(), &info) == 0 &&
           S_ISLNK(info.st_mode);
}

std::optional<std::wstring> DeletionRefusal(std::wstring_view windowsPath) {
    const auto resolved = ResolveWindowsPath(windowsPath);
    if (!resolved) {
        return std::nullopt;
    }
    // Tested before the guard is asked, so a drive root gets its own reason.
    if (resolved->isDriveRoot) {
        return std::wstring(L"it is the root of a drive");
    }
    return DeletionGuard().Refusal(resolved->unixPath);
}

// Previews the refusals of a files-only mask: first the folder as a whole, then each match. The
// first refusal found is returned, although ShellDelete would skip just that match and delete the
// others.
std::optional<std::wstring> MaskDeletionRefusal(std::wstring_view windowsMask) {
    const auto [folder, last] = SplitLastComponent(windowsMask);
    const auto resolved = ResolveWindowsPath(folder);
    if (!resolved || !resolved->exists) {
        return std::nullopt;
    }
    if (resolved->isDriveRoot) {
        return std::wstring(L"files in a drive root are never deleted by mask");
    }
    const DeletionGuard guard;
    const std::string realFolder = DeletionGuard::RealFolder(resolved->unixPath);
    if (auto refusal = guard.MaskRefusal(realFolder)) {
        return refusal;
    }
    for (const FindEntry& found : FindAll(windowsMask)) {
        // A link to a folder stays in the check, because DeleteOneSource removes it as a single
        // entry even when only files are wanted.
        if (found.isDirectory && !found.isLink) {
            continue; // a mask takes files only
        }
        if (auto refusal = guard.RefusalIn(realFolder, WideToUtf8(found.name))) {
            return refusal;
        }
    }
    return std::nullopt;
}

std::optional<std::string> LinkIntoHome(std::wstring_view windowsPath) {
    const auto resolved = ResolveWindowsPath(windowsPath);
    if (!resolved || !resolved->exists) {
        return std::nullopt;
    }
    return DeletionGuard().LinkIntoHome(resolved->unixPath);
}

bool DeleteFile(std::wstring_view windowsPath) {
    const auto resolved = ResolveWindowsPath(windowsPath);
    struct stat info {};
    // lstat looks at the link itself, so a link to a folder passes the S_ISDIR test and is
    // unlinked, while a real folder is turned down. All of these tests stand before the dry run,
    // which would otherwise record an entry the real run leaves in place.
    if (!resolved || !resolved->exists || resolved->isDriveRoot ||
        DeletionGuard().Refusal(resolved->unixPath) ||
        lstat(resolved->unixPath.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        return false;
    }
    if (DryRunRemoves(resolved->unixPath)) {
        return true;
    }
    return unlink(resolved->unixPath.c_str()) == 0;
}

bool RemoveDirectory(std::wstring_view windowsPath) {
    const auto resolved = ResolveWindowsPath(windowsPath);
    if (!resolved || !resolved->exists || resolved->isDriveRoot ||
        DeletionGuard().Refusal(resolved->unixPath)) {
        return false;
    }
    if (DryRunRemoves(resolved->unixPath)) {
        return true;
    }
    // rmdir takes neither a folder with contents nor a symbolic link, so both give false here.
    return rmdir(resolved->unixPath.c_str()) == 0;
}

namespace {

// Link-safe tree deletion below an open folder: entries are looked at
// without following links, folders are entered only through O_NOFOLLOW.
class TreeEraser {
public:
    std::uint32_t firstError = ERROR_SUCCESS;

    // Only the first error is kept because later ones are often its result. When a file fails with
    // EACCES, its folder then fails with ENOTEMPTY: the caller gets 5, the cause, and not 145.
    void Note(int error) {
        if (firstError == ERROR_SUCCESS) {
            firstError = WindowsErrorFromErrno(error);
        }
    }

    // Deletes the entry `name` of the folder dirFd: a folder with its tree,
    // anything else (a symbolic link included) as one entry.
    void EraseEntry(int dirFd, const char* name, unsigned char type) {
        // A dry run records just the top entry and does not walk the tree. That is enough, since
        // DryRunRemoved also looks at the folders above the path it is asked about.
        if (DryRunRemovesAt(dirFd, name)) {
            return;
        }
        if (type != DT_DIR && type != DT_UNKNOWN) {
            if (unlinkat(dirFd, name, 0) != 0) {
                Note(errno);
            }
            return;
        }
        // DT_UNKNOWN is tried as a folder too. O_NOFOLLOW with O_DIRECTORY makes the open fail
        // with ENOTDIR or ELOOP for a file or a link, which is then unlinked as one entry. This
        // also holds when a folder was replaced by a link after its type was read.
        const int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOTDIR || errno == ELOOP) {
                if (unlinkat(dirFd, name, 0) != 0) {
                    Note(errno);
                }
            } else {
                Note(errno);
            }
            return;
        }
        EraseContents(fd);
        // The folder must be empty by now. If something below it could not be deleted, this fails
        // as well, but Note already holds the earlier error.
        if (unlinkat(dirFd, name, AT_REMOVEDIR) != 0) {
            Note(errno);
        }
    }

    // Takes ownership of fd.
    void EraseContents(int fd) {
        // On success the stream owns fd and closedir closes it; on failure fd is still open and
        // has to be closed here. One descriptor stays open for each level of the tree while the
        // recursion runs.
        DIR* dir = fdopendir(fd);
        if (dir == nullptr) {
            Note(errno);
            close(fd);
            return;
        }
        while (const dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            EraseEntry(dirfd(dir), name, entry->d_type);
        }
        closedir(dir);
    }
};

// filesOnly matters only for a source with wildcards; a folder named outright is deleted with its
// tree either way. The result is the first error, and after a failed entry the loop goes on with
// the next one.
std::uint32_t DeleteOneSource(std::wstring_view source, bool filesOnly,
                              const DeletionGuard& guard) {
    auto [folder, last] = SplitLastComponent(source);
    TreeEraser eraser;
    if (HasWildcards(last)) {
        const auto resolved = ResolveWindowsPath(folder);
        if (!resolved || !resolved->exists) {
            return ERROR_PATH_NOT_FOUND;
        }
        if (resolved->isDriveRoot) {
            return ERROR_ACCESS_DENIED;
        }
        const int fd = open(resolved->unixPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return WindowsErrorFromErrno(errno);
        }
        DIR* dir = fdopendir(fd);
        if (dir == nullptr) {
            close(fd);
            return WindowsErrorFromErrno(errno);
        }
        const std::string realFolder = DeletionGuard::RealFolder(resolved->unixPath);
        if (guard.MaskRefusal(realFolder)) {
            closedir(dir);
            return ERROR_ACCESS_DENIED;
        }
        // Both masks take every name, so the conversion to wide characters is skipped and the
        // match does not depend on how a name converts.
        const bool matchAll = last == L"*" || last == L"*.*";
        while (const dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            if (!matchAll && !WildcardMatch(last, Utf8ToWide(name))) {
                continue;
            }
            // An earlier source of the same dry run may have recorded this entry. In a real run it
            // would be gone from the folder by now.
            if (DryRunRemoved(resolved->unixPath / name)) {
                continue;
            }
            unsigned char type = entry->d_type;
            // The type must be known before the filesOnly test, or a folder reported as DT_UNKNOWN
            // would pass it and be deleted. DT_REG stands for anything that is no folder, as
            // EraseEntry treats all of those alike.
            if (type == DT_UNKNOWN) {
                struct stat info {};
                if (fstatat(dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
                    eraser.Note(errno);
                    continue;
                }
                type = S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
            }
            if (type == DT_DIR && filesOnly) {
                continue;
            }
            // A kept match does not stop the mask: EACCES turns into ERROR_ACCESS_DENIED in the
            // result and the other matches are still deleted.
            if (guard.RefusalIn(realFolder, name)) {
                eraser.Note(EACCES);
                continue;
            }
            eraser.EraseEntry(dirfd(dir), name, type);
        }
        closedir(dir);
        return eraser.firstError;
    }

    const auto resolved = ResolveWindowsPath(source);
    if (!resolved || !resolved->exists) {
        return resolved ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    if (resolved->isDriveRoot || guard.Refusal(resolved->unixPath)) {
        return ERROR_ACCESS_DENIED;
    }
    // The entry is addressed by name below its open parent folder. Links on the way to the parent
    // are followed, but the last component is not, so a source that is a link loses the link and
    // not its target.
    const fs::path parent = resolved->unixPath.parent_path();
    const std::string name = resolved->unixPath.filename().string();
    const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) {
        return WindowsErrorFromErrno(errno);
    }
    struct stat info {};
    if (fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        eraser.Note(errno);
    } else {
        eraser.EraseEntry(parentFd, name.c_str(), S_ISDIR(info.st_mode) ? DT_DIR : DT_REG);
    }
    close(parentFd);
    return eraser.firstError;
}

} // namespace

std::uint32_t ShellDelete(std::wstring_view sourceList, unsigned flags) {
    // The length 2 is needed, because a view built from the literal alone would end at its first
    // zero and be empty. end is the first of the two closing zeros, so end + 2 is the full length
    // that the limit applies to.
    const auto end = sourceList.find(std::wstring_view(L"\0\0", 2));
    if (end == std::wstring_view::npos || end + 2 > SHELL_SOURCE_LIST_MAX) {
        return ERROR_FILENAME_TOO_LONG;
    }
    std::vector<std::wstring_view> sources;
    std::size_t start = 0;
    // For "C:\a", zero, "C:\b", zero, zero, end is 9 and the length 11. The loop takes characters
    // 0 to 3, then 5 to 8, and stops at start 10. An empty piece, as from a leading zero, is
    // skipped.
    while (start < end + 1) {
        const auto stop = sourceList.find(L'\0', start);
        if (stop > start) {
            sources.push_back(sourceList.substr(start, stop - start));
        }
        start = stop + 1;
    }
    if (sources.empty()) {
        return ERROR_FILE_NOT_FOUND;
    }
    // Refuse before deleting anything when any source is a drive root or a
    // place no deletion may reach.
    const DeletionGuard guard;
    for (const auto source : sources) {
        auto [folder, last] = SplitLastComponent(source);
        const bool wildcards = HasWildcards(last);
        const auto resolved = ResolveWindowsPath(wildcards ? std::wstring_view(folder) : source);
        // A source that does not resolve passes here, and DeleteOneSource reports it later. Single
        // matches of a mask are not checked here either: a kept one is skipped during the deletion
        // and does not refuse the whole list.
        if (resolved &&
            (resolved->isDriveRoot || (!wildcards && guard.Refusal(resolved->unixPath)) ||
             (wildcards && guard.MaskRefusal(DeletionGuard::RealFolder(resolved->unixPath))))) {
            return ERROR_ACCESS_DENIED;
        }
    }
    std::uint32_t status = ERROR_SUCCESS;
    for (const auto source : sources) {
        // FOF_FILES_ONLY is the one flag that changes anything here. A failed source does not stop
        // those after it.
        const std::uint32_t result = DeleteOneSource(source, (flags & FOF_FILES_ONLY) != 0, guard);
        if (status == ERROR_SUCCESS) {
            status = result;
        }
    }
    return status;
}

} // namespace winepfx
