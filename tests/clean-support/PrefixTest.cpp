// Windows paths in the prefix: resolution, wildcards, the file search tests
// and the shell deletions with their safety rules.
#include "PrefixFixture.h"

#include "platform/FileOps.h"
#include "support/FileUtils.h"
#include "platform/Prefix.h"
#include "support/ShellUtils.h"
#include "platform/Text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Checks the path code from the bottom up: matching names against masks, resolving Windows paths
// to Unix paths, searches and their error codes, then deletions. The fixture tests create files
// below drive_c, name them by Windows paths and read the outcome back from disk with
// std::filesystem. DeleteFolderTree and DeleteByMask answer with a bool, while ShellDelete returns
// a Windows error code, so the reason for a refusal is tested there. Each fixture test gets a
// fresh prefix and may damage it.
TEST(WildcardMatch, FollowsTheWindowsRules) {
    struct Case {
        const wchar_t* mask;
        const wchar_t* name;
        bool match;
    };
    // The rows to watch are those about dots. "*.*" also takes names without a dot, "log.*" takes
    // plain "log", and "*." takes names that have no dot, yet "*.txt" does not take "txt". The
    // last row shows that case is ignored beyond ASCII as well.
    const Case cases[] = {
        {L"*.*", L"readme.txt", true},
        {L"*.*", L"Makefile", true},
        {L"*.*", L".hidden", true},
        {L"*", L"anything.at.all", true},
        {L"*.TXT", L"notes.txt", true},
        {L"*.txt", L"notes.txt.bak", false},
        {L"*.txt", L"txt", false},
        {L"a?c", L"ABC", true},
        {L"a?c", L"ac", false},
        {L"data*.log", L"data.log", true},
        {L"data*.log", L"data-2024.LOG", true},
        {L"*.log", L"x.lo", false},
        {L"log.*", L"log", true},
        {L"*a*b*", L"xxaYYbzz", true},
        {L"*a*b*", L"xxbYYazz", false},
        {L"*.", L"Makefile", true},
        {L"*.", L"notes.txt", false},
        {L"\u00c9T\u00c9.*", L"\u00e9t\u00e9.doc", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(winepfx::WildcardMatch(c.mask, c.name), c.match)
            << winepfx::WideToUtf8(c.mask) << " vs " << winepfx::WideToUtf8(c.name);
    }
}

class PrefixPaths : public PrefixFixture {};

TEST_F(PrefixPaths, ResolvesWithoutRegardToCase) {
    MakeFile("Program Files/Corvane/Sequin/Tessaro.EXE");
    const auto resolved =
        winepfx::ResolveWindowsPath(L"c:\\PROGRAM FILES\\corvane\\SEQUIN\\tessaro.exe");
    ASSERT_TRUE(resolved);
    EXPECT_TRUE(resolved->exists);
    EXPECT_FALSE(resolved->isDriveRoot);
    // Both sides are made canonical because a path through dosdevices/c: and one through drive_c
    // differ as text but name the same file.
    EXPECT_EQ(fs::canonical(resolved->unixPath),
              fs::canonical(C("Program Files/Corvane/Sequin/Tessaro.EXE")));

    // No folder x exists. "x\.." has to cancel out in the text, as on Windows; handing it to the
    // Unix file system would fail on x.
    const auto viaSlashAndDots =
        winepfx::ResolveWindowsPath(L"C:/Program Files/./Corvane/x/../Sequin");
    ASSERT_TRUE(viaSlashAndDots);
    EXPECT_TRUE(viaSlashAndDots->exists);

    // A missing file below a known drive still gives a result, with exists false. An empty result
    // is kept for paths that belong to no drive, as the next test shows.
    const auto missing = winepfx::ResolveWindowsPath(L"C:\\Program Files\\Nothing\\Here");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->exists);
}

TEST_F(PrefixPaths, PathsOutsideAnyDriveAreNotResolved) {
    // In order: a network share, a relative path, a root without a drive, a drive without a link,
    // a path relative to a drive's current folder, nothing, and a digit in place of a drive
    // letter. The searches must answer false for them as well.
    for (const wchar_t* path : {L"\\\\server\\share\\folder", L"relative\\folder", L"\\windows",
                                L"Q:\\windows", L"C:windows", L"", L"1:\\x"}) {
        EXPECT_FALSE(winepfx::ResolveWindowsPath(path)) << winepfx::WideToUtf8(path);
        EXPECT_FALSE(FolderExists(path)) << winepfx::WideToUtf8(path);
        EXPECT_FALSE(MaskExists(path)) << winepfx::WideToUtf8(path);
    }
}

TEST_F(PrefixPaths, WildcardsOnlyInTheLastComponent) {
    // Resolving needs one definite path, so it refuses a wildcard even in the last component. The
    // search accepts it there and finds windows, but not in a folder further up.
    EXPECT_FALSE(winepfx::ResolveWindowsPath(L"C:\\win*"));
    EXPECT_TRUE(FolderExists(L"C:\\win*"));
    EXPECT_FALSE(FolderExists(L"C:\\win*\\system32"));
    EXPECT_EQ(winepfx::FindFirst(L"C:\\win*\\system32").error, winepfx::ERROR_PATH_NOT_FOUND);
}

TEST_F(PrefixPaths, DriveRootsAreRecognised) {
    // "C:" alone counts as the root, unlike "C:windows" above, which is not resolved. Doubled
    // separators, "." and ".." must be reduced before the question is asked.
    for (const wchar_t* path : {L"C:", L"C:\\", L"c:\\\\", L"C:\\windows\\..", L"C:\\.\\"}) {
        const auto resolved = winepfx::ResolveWindowsPath(path);
        ASSERT_TRUE(resolved) << winepfx::WideToUtf8(path);
        EXPECT_TRUE(resolved->isDriveRoot) << winepfx::WideToUtf8(path);
    }
    // A folder that is the target of another drive link is a root as well.
    fs::create_symlink("../drive_c/users", Prefix() / "dosdevices" / "u:");
    const auto viaC = winepfx::ResolveWindowsPath(L"C:\\users");
    ASSERT_TRUE(viaC);
    EXPECT_TRUE(viaC->isDriveRoot);
}

// A folder test looks at the first match; a mask is found when any file
// matches, whatever the enumeration order (a folder that matches first
// once made "*.log" NOT FOUND with b.log present).
TEST_F(PrefixPaths, FolderTestsLookAtTheFirstMatchMasksAtEveryMatch) {
    MakeFile("Corvane/readme.txt");
    MakeFile("Corvane/b.log");
    MakeDir("Corvane/a.log"); // sorts before b.log: the first match is a folder
    MakeDir("Corvane/Sub");
    MakeDir("Corvane/Only.dir");
    struct Case {
        const wchar_t* path;
        bool folder;
        bool mask;
    };
    // For "*.log" the first match is the folder a.log, which satisfies the folder test, and the
    // file b.log further on satisfies the mask test. For "b.*" the first match is a file, so the
    // folder test fails.
    const Case cases[] = {
        {L"C:\\Corvane", true, false},
        {L"C:\\corvane\\README.TXT", false, true},
        {L"C:\\Corvane\\*.txt", false, true},
        {L"C:\\Corvane\\*.log", true, true},
        {L"C:\\Corvane\\*.dir", true, false}, // folders alone: no file to take
        {L"C:\\Corvane\\b.*", false, true},
        {L"C:\\Corvane\\*.none", false, false},
        {L"C:\\Corvane\\", false, false}, // a trailing separator finds nothing
        {L"C:\\", false, false},          // nor does a drive root
        {L"C:\\Missing\\*.*", false, false},
        {L"C:\\Corvane\\readme.txt\\x", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderExists(c.path), c.folder) << winepfx::WideToUtf8(c.path);
        EXPECT_EQ(MaskExists(c.path), c.mask) << winepfx::WideToUtf8(c.path);
    }
    // The code depends on which part is missing: "file not found" when the folder is there but
    // holds no match, "path not found" when the folder itself is absent. Wildcards make no
    // difference.
    EXPECT_EQ(winepfx::FindFirst(L"C:\\Corvane\\*.none").error, winepfx::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(winepfx::FindFirst(L"C:\\Missing\\x").error, winepfx::ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(winepfx::FindFirst(L"C:\\Corvane\\x").error, winepfx::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(winepfx::FindFirst(L"C:\\Missing\\*.x").error, winepfx::ERROR_PATH_NOT_FOUND);
}

TEST(WindowsErrors, TheBadDeviceTypeCodeComesFromDeviceErrors) {
    EXPECT_EQ(winepfx::WindowsErrorFromErrno(ENOENT), winepfx::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(winepfx::WindowsErrorFromErrno(ENOTDIR), winepfx::ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(winepfx::WindowsErrorFromErrno(EACCES), winepfx::ERROR_ACCESS_DENIED);
    // Two errno values share this code, so it cannot be turned back into the one it came from.
    EXPECT_EQ(winepfx::WindowsErrorFromErrno(ENODEV), winepfx::ERROR_BAD_DEV_TYPE);
    EXPECT_EQ(winepfx::WindowsErrorFromErrno(EREMOTE), winepfx::ERROR_BAD_DEV_TYPE);
}

class ShellDeletion : public PrefixFixture {};

TEST_F(ShellDeletion, FolderTreeGoesWithEverythingInIt) {
    MakeFile("Program Files/Corvane/tessaro.exe");
    MakeFile("Program Files/Corvane/.hidden");
    MakeFile("Program Files/Corvane/Data/Deep/er/file.dat");
    MakeDir("Program Files/Corvane/Empty");
    // On Unix, removing a file needs write permission on its folder, not on the file, so a
    // read-only file must not stop the deletion.
    fs::permissions(C("Program Files/Corvane/tessaro.exe"), fs::perms::owner_read);
    // The name begins with that of the folder being deleted; comparing only the beginning of paths
    // would take it along.
    MakeFile("Program Files/Corvane Other/keep.txt");

    EXPECT_TRUE(DeleteFolderTree(nullptr, L"C:\\program files\\CORVANE", FOLDER_TREE_FLAGS));
    EXPECT_FALSE(fs::exists(C("Program Files/Corvane")));
    EXPECT_TRUE(fs::exists(C("Program Files/Corvane Other/keep.txt")));

    MakeDir("Empty Folder");
    EXPECT_TRUE(DeleteFolderTree(nullptr, L"C:\\Empty Folder", FOLDER_TREE_FLAGS));
    EXPECT_FALSE(fs::exists(C("Empty Folder")));

    // A missing folder is a failure, unlike a mask without a match.
    EXPECT_FALSE(DeleteFolderTree(nullptr, L"C:\\Not There", FOLDER_TREE_FLAGS));
}

TEST_F(ShellDeletion, SymbolicLinksInsideAreRemovedNotFollowed) {
    MakeFile("Outside/precious.txt", "keep");
    MakeFile("Outside/Folder/also.txt", "keep");
    MakeDir("Victim/Sub");
    fs::create_directory_symlink(C("Outside"), C("Victim/link-to-folder"));
    fs::create_symlink(C("Outside/precious.txt"), C("Victim/Sub/link-to-file"));
    fs::create_symlink(Home(), C("Victim/home"));
    // exists answers false for a link without a target. A walk that skipped it for that reason
    // would leave the folder non-empty and unable to go.
    fs::create_symlink("/nonexistent/target", C("Victim/dangling"));
    WriteText(Home() / "mine.txt", "home file");

    EXPECT_TRUE(DeleteFolderTree(nullptr, L"C:\\Victim", FOLDER_TREE_FLAGS));
    // Looking at the entry itself shows that the folder is gone, not merely unreachable.
    EXPECT_FALSE(fs::exists(fs::symlink_status(C("Victim"))));
    EXPECT_EQ(ReadText(C("Outside/precious.txt")), "keep");
    EXPECT_EQ(ReadText(C("Outside/Folder/also.txt")), "keep");
    EXPECT_EQ(ReadText(Home() / "mine.txt"), "home file");

    // A mask over links removes the links only.
    MakeDir("Links");
    fs::create_directory_symlink(C("Outside"), C("Links/a.dat"));
    fs::create_symlink(C("Outside/precious.txt"), C("Links/b.dat"));
    EXPECT_TRUE(DeleteByMask(nullptr, L"C:\\Links\\*.dat", FILE_MASK_FLAGS));
    EXPECT_TRUE(fs::is_empty(C("Links")));
    EXPECT_EQ(ReadText(C("Outside/precious.txt")), "keep");
}

TEST_F(ShellDeletion, TheFolderItselfMayBeALinkIntoTheHome) {
    // As in a real prefix: the documents folder is a link into the home folder.
    fs::remove(C("users/tester/Documents"));
    fs::create_directories(Home() / "Documents" / "Corvane");
    WriteText(Home() / "Documents" / "Corvane" / "design.dst", "x");
    fs::create_directory_symlink(Home() / "Documents", C("users/tester/Documents"));
    EXPECT_TRUE(FolderExists(L"C:\\users\\tester\\Documents\\Corvane"));
    // The link is followed here because it is a parent of the named folder. What it leads to lies
    // two levels below home, so the rule against deleting directly in the home folder does not
    // apply.
    EXPECT_TRUE(
        DeleteFolderTree(nullptr, L"C:\\users\\tester\\Documents\\Corvane", FOLDER_TREE_FLAGS));
    EXPECT_FALSE(fs::exists(Home() / "Documents" / "Corvane"));
    EXPECT_TRUE(fs::exists(Home() / "Documents"));
}

TEST_F(ShellDeletion, MasksTakeFilesOnly) {
    MakeFile("Logs/a.log");
    MakeFile("Logs/B.LOG");
    MakeFile("Logs/keep.txt");
    // The folder matches the mask by name, and so does the file in it; both must stay, since a
    // mask neither takes folders nor descends into them.
    MakeFile("Logs/folder.log/inside.log");
    EXPECT_TRUE(MaskExists(L"C:\\Logs\\*.log")); // a.log, B.LOG, folder.log: the first is a file
    EXPECT_TRUE(DeleteByMask(nullptr, L"C:\\Logs\\*.log", FILE_MASK_FLAGS));
    EXPECT_FALSE(fs::exists(C("Logs/a.log")));
    EXPECT_FALSE(fs::exists(C("Logs/B.LOG")));
    EXPECT_TRUE(fs::exists(C("Logs/keep.txt")));
    EXPECT_TRUE(fs::exists(C("Logs/folder.log/inside.log")));

    // A mask that matches nothing is no failure.
    EXPECT_TRUE(DeleteByMask(nullptr, L"C:\\Logs\\*.none", FILE_MASK_FLAGS));
    // Finding no match counts as success, but a mask in a folder that does not exist fails.
    EXPECT_FALSE(DeleteByMask(nullptr, L"C:\\NoFolder\\*.log", FILE_MASK_FLAGS));
}

TEST_F(ShellDeletion, DriveRootsAreNeverDeleted) {
    MakeFile("important.sys", "x");
    MakeFile("windows/win.ini", "x");
    // "%COMMONDOCUMENTS%\" with no such folder, and other ways to reach a root.
    for (const wchar_t* path : {L"C:", L"C:\\", L"C:\\.", L"C:\\windows\\..", L"\\", L""}) {
        EXPECT_FALSE(DeleteFolderTree(nullptr, path, FOLDER_TREE_FLAGS))
            << winepfx::WideToUtf8(path);
    }
    for (const wchar_t* mask : {L"C:\\*.*", L"C:\\*", L"C:\\windows\\..\\*.*", L"\\*.*"}) {
        EXPECT_FALSE(DeleteByMask(nullptr, mask, FILE_MASK_FLAGS)) << winepfx::WideToUtf8(mask);
        // Repeated with the flags for folder trees, so that the refusal does not rest on the
        // files-only flag.
        EXPECT_FALSE(DeleteByMask(nullptr, mask, FOLDER_TREE_FLAGS)) << winepfx::WideToUtf8(mask);
    }
    // Straight at the platform, too.
    EXPECT_EQ(winepfx::ShellDelete(std::wstring(L"C:\\*.*\0\0", 8), FOLDER_TREE_FLAGS),
              winepfx::ERROR_ACCESS_DENIED);
    // Two sources in one list: 10 characters and a zero, then 3 characters and two zeros, 16 in
    // all. The second is a drive root, so the first must not be deleted either; win.ini is checked
    // below.
    EXPECT_EQ(winepfx::ShellDelete(std::wstring(L"C:\\windows\0C:\\\0\0", 16), FOLDER_TREE_FLAGS),
              winepfx::ERROR_ACCESS_DENIED);
    EXPECT_FALSE(winepfx::RemoveDirectory(L"C:\\"));
    EXPECT_TRUE(fs::exists(C("important.sys")));
    EXPECT_TRUE(fs::exists(C("windows/win.ini")));

    // Another drive's folder is a root too.
    fs::create_symlink("../drive_c/windows", Prefix() / "dosdevices" / "w:");
    EXPECT_FALSE(DeleteFolderTree(nullptr, L"C:\\windows", FOLDER_TREE_FLAGS));
    EXPECT_TRUE(fs::exists(C("windows/win.ini")));
}

TEST_F(ShellDeletion, LongSourceListsAreRefusedNotCut) {
    // 248 characters fit the folder list ("\*.*" and two zeros make 254).
    std::wstring folder = L"C:\\";
    while (folder.size() < 248) {
        folder += L'd';
    }
    // The three characters of "C:\" are taken off, which leaves a name of 245, within the 255
    // bytes that common Unix file systems allow.
    const std::string unixName(folder.size() - 3, 'd');
    MakeFile(unixName + "/file.txt");
    MakeFile(unixName.substr(0, 200) + "/file.txt"); // what a cut list could hit
    EXPECT_TRUE(DeleteFolderTree(nullptr, folder, FOLDER_TREE_FLAGS));
    EXPECT_FALSE(fs::exists(C(unixName)));

    // One character more makes 249 + 4 + 2 = 255, past the limit. The call has to fail as a whole:
    // a shortened list could name a different folder.
    const std::wstring longer = folder + L"e";
    MakeFile(unixName + "e/file.txt");
    EXPECT_FALSE(DeleteFolderTree(nullptr, longer, FOLDER_TREE_FLAGS));
    EXPECT_TRUE(fs::exists(C(unixName + "e/file.txt")));
    EXPECT_TRUE(fs::exists(C(unixName.substr(0, 200) + "/file.txt")));

    // Masks: 252 characters fit.
    std::wstring mask = L"C:\\" + std::wstring(unixName.begin(), unixName.begin() + 200) + L"\\";
    while (mask.size() < 247) {
        mask += L'f';
    }
    mask += L"*.txt";
    ASSERT_EQ(mask.size(), 252u);
    // The mask matches no file, which counts as success, so the result depends on the length
    // alone. The next line is one character longer and fails.
    EXPECT_TRUE(DeleteByMask(nullptr, mask, FILE_MASK_FLAGS));
    EXPECT_FALSE(DeleteByMask(nullptr, mask + L"x", FILE_MASK_FLAGS));

    // The platform refuses a list without its end inside the limit.
    std::wstring list(300, L'a');
    list += std::wstring(2, L'\0');
    EXPECT_EQ(winepfx::ShellDelete(list, FOLDER_TREE_FLAGS), winepfx::ERROR_FILENAME_TOO_LONG);
    // This list is short but has no closing zeros, and it is refused with the same code.
    EXPECT_EQ(winepfx::ShellDelete(L"C:\\x", FOLDER_TREE_FLAGS), winepfx::ERROR_FILENAME_TOO_LONG);
}

TEST_F(ShellDeletion, FilesAndFoldersThroughThePlatformCalls) {
    MakeFile("Corvane/file.txt");
    EXPECT_TRUE(winepfx::FileExists(L"C:\\CORVANE\\FILE.TXT"));
    // FileExists means one file under its exact path: a folder does not count, nor does a mask
    // that would match.
    EXPECT_FALSE(winepfx::FileExists(L"C:\\Corvane"));
    EXPECT_FALSE(winepfx::FileExists(L"C:\\Corvane\\*.txt"));
    EXPECT_FALSE(winepfx::DeleteFile(L"C:\\Corvane"));
    EXPECT_TRUE(winepfx::DeleteFile(L"C:\\corvane\\file.txt"));
    EXPECT_FALSE(fs::exists(C("Corvane/file.txt")));
    // The order matters: the folder can go because the file in it was deleted just before.
    EXPECT_TRUE(winepfx::RemoveDirectory(L"C:\\Corvane"));

    MakeDir("Documents and Settings/Alice");
    MakeDir("Documents and Settings/bob");
    MakeFile("Documents and Settings/notes.txt");
    // Three entries, so "." and ".." are not reported as a Windows search would do, and "*.*"
    // takes the folders without a dot in their names. The tests rely on the sorted order.
    const auto entries = winepfx::FindAll(L"C:\\Documents and Settings\\*.*");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, L"Alice");
    EXPECT_TRUE(entries[0].isDirectory);
    EXPECT_EQ(entries[1].name, L"bob");
    EXPECT_EQ(entries[2].name, L"notes.txt");
    EXPECT_FALSE(entries[2].isDirectory);
}

} // namespace
