// Plausible mistakes in a configuration, run for real against a prefix that
// Wine made (wineboot) with HOME pointing to a decoy home folder: an empty
// macro, a mask on the Windows folder, a protected folder or key named
// itself, a mask on a folder Wine linked to the home folder. Each run is
// compared with full listings of the prefix and of the home folder and with
// the hives, before and after: what changes is exactly what an entry meant,
// and Wine's own reg agrees.
#include "WineFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

using winetest::Outcome;
using winetest::ReadText;
using winetest::WriteText;

// Every entry below a folder: a file's size and change time, a folder, or a
// link's target. Hive contents are compared on their own.
using Listing = std::map<std::string, std::string>;

// Folders are keyed with a trailing slash, files and links without one, so "home/Projects/" can
// stand for a folder and all below it while "home/thesis.odt" stands for a single entry. The top
// folder gets a key of its own, so its loss would show as well.
void AddListing(Listing& listing, const fs::path& top, const std::string& name) {
    listing[name + "/"] = "<folder>";
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string key = name + "/" + fs::relative(it->path(), top).string();
        struct stat info {};
        // lstat describes the link itself, where stat would describe what it leads to. A link from
        // the prefix into the home folder is therefore recorded by its target, and the files
        // behind it are listed once, under "home/".
        lstat(it->path().c_str(), &info);
        if (S_ISLNK(info.st_mode)) {
            listing[key] = "link -> " + fs::read_symlink(it->path()).string();
            it.disable_recursion_pending();
        } else if (S_ISDIR(info.st_mode)) {
            // A folder's change time is left out on purpose: deleting one file in it would alter
            // that time and report the parent as changed too.
            listing[key + "/"] = "<folder>";
        } else {
            // The change time goes down to the nanosecond, so a file rewritten with the same
            // number of bytes still shows up as changed.
            listing[key] = std::to_string(info.st_size) + " bytes, changed " +
                           std::to_string(info.st_mtim.tv_sec) + "." +
                           std::to_string(info.st_mtim.tv_nsec);
        }
    }
}

// A hive's text without the blocks of a key and its subkeys: what deleting
// that key must leave (Wine's format: a block runs from its "[...]" line to
// the blank line before the next one).
std::string WithoutKey(const std::string& hive, const std::string& key) {
    // The key comes with single backslashes, but the hive doubles them in its header lines:
    // Software\Vendor\App has to be looked for as Software\\Vendor\\App.
    std::string escaped;
    for (const char c : key)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    std::istringstream lines(hive);
    std::string out;
    bool dropping = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] == '[') {
            // The path ends at the first closing bracket and whatever follows on the line is
            // ignored. Since the text starts at index 1, its length is the bracket's index less
            // one: in "[ab] 1" the bracket is at 3 and the path is the two characters "ab".
            const std::string path = line.substr(1, line.find(']') - 1);
            // Decided anew at each header. The doubled backslash after the key keeps neighbours
            // that merely start alike: for Vendor\App the block of Vendor\App\Sub goes, that of
            // Vendor\App2 stays.
            dropping = path == escaped || path.rfind(escaped + "\\\\", 0) == 0;
        }
        // The blank line that ends a dropped block is dropped with it, so the blocks around it
        // stay one blank line apart and the result can be compared with the real file character by
        // character.
        if (!dropping)
            out += line + "\n";
        else if (line.empty())
            dropping = false;
    }
    return out;
}

// Works in three steps: SetUp plants decoys and records both trees and the hives, the test runs
// the engine, and the helpers compare the new state with the recorded one less what the entries
// named. The record is taken once, so a test should change nothing itself that it doesn't mean to
// account for.
class DataLoss : public winetest::WineFixture {
protected:
    DataLoss() : WineFixture("clean-data-loss", winetest::HomeStart::TemplateCopy) {}

    void SetUp() override {
        WineFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the loop below would go on to a prefix that may not exist.
        if (HasFatalFailure())
            return;
        // The profile folder's name depends on who made the prefix, so it is found by elimination:
        // whatever stands beside Public.
        for (const auto& entry : fs::directory_iterator(Prefix() / "drive_c" / "users"))
            if (entry.path().filename() != "Public")
                mUser = entry.path().filename().string();
        ASSERT_FALSE(mUser.empty());
        WriteText(Home() / ".bashrc", "alias ll='ls -l'\n");
        WriteText(Home() / "thesis.odt", "years of work");
        WriteText(Home() / "Projects" / "old.tmp", "junk");
        WriteText(Home() / "Projects" / "design.dst", "precious");
        // Recorded after the decoys are written, so that they count as present before the run and
        // don't appear as new files later.
        mBefore = Listed();
        mHivesBefore = Hives();
    }

    const std::string& User() const { return mUser; }

    // The two trees have different first parts in their keys, so equal relative paths can't
    // collide. The program's folder, its configuration and log, and the output files of Shell lie
    // beside both trees and so never count as changes.
    Listing Listed() const {
        Listing listing;
        AddListing(listing, Prefix(), "prefix");
        AddListing(listing, Home(), "home");
        return listing;
    }
    // The listing before the run without the entries at or below the given
    // ones ("prefix/drive_c/Temp/a.vtmp", "home/Projects/").
    Listing BeforeWithout(const std::vector<std::string>& gone) const {
        Listing expected = mBefore;
        for (auto it = expected.begin(); it != expected.end();) {
            bool drop = false;
            // An entry ending in a slash drops the folder and what lies below it, one without a
            // slash drops just the exact key: "home/Projects/" also takes "home/Projects/old.tmp".
            // The entries must not be empty, since back() needs a last character.
            for (const std::string& entry : gone)
                drop = drop || it->first == entry ||
                       (entry.back() == '/' && it->first.rfind(entry, 0) == 0);
            // erase gives the iterator after the removed element, and the loop steps on by itself
            // only for what it keeps. Stepping in the loop's head would use an iterator that erase
            // had made invalid.
            it = drop ? expected.erase(it) : std::next(it);
        }
        return expected;
    }
    // The hives are the ones before the run; hive files themselves may be
    // rewritten (their listing lines then differ only there).
    void ExpectHivesUnchanged() const {
        for (const auto& [hive, text] : mHivesBefore)
            EXPECT_EQ(ReadText(Prefix() / hive), text) << hive;
    }
    // at() throws for a name that Hives() didn't record, so a misspelt hive can't pass as an empty
    // text.
    std::string HiveBefore(const std::string& hive) const { return mHivesBefore.at(hive); }
    // Goes through both listings, as one pass alone would miss either what vanished or what was
    // added. The failures are not fatal, so one run reports all differences. A path containing
    // ".reg" may change in size and time but still has to be there.
    static void ExpectSameListing(const Listing& actual, const Listing& expected) {
        for (const auto& [path, what] : expected) {
            const auto found = actual.find(path);
            if (found == actual.end())
                ADD_FAILURE() << "gone: " << path;
            else if (found->second != what && path.rfind(".reg") == std::string::npos)
                ADD_FAILURE() << "changed: " << path << ": " << found->second;
        }
        for (const auto& [path, what] : actual)
            if (expected.find(path) == expected.end())
                ADD_FAILURE() << "appeared: " << path;
    }

private:
    std::string mUser;
    Listing mBefore;
    std::map<std::string, std::string> mHivesBefore;
};

// VENDOR and APPKEY are defined but have no value. Put in as nothing, they would turn "C:\Program
// Files\%VENDOR%" into "C:\Program Files\" and "Software\%APPKEY%" into "Software\", the level
// above the one meant. APPDIR brings in the empty macro at second hand.
TEST_F(DataLoss, AnEmptyMacroReachesNeitherTheFolderNorTheKeyAboveTheEntry) {
    const std::vector<std::string> lines = RunClean(
        "[Config]\nCaption=Remove Vendor App\n[Macros]\nVENDOR=\nAPPKEY=\n"
        "APPDIR=C:\\Program Files\\%VENDOR%\n"
        "[Ligth]\nFolders=F\nFileMasks=M\nRegKeys=K\nRegValues=V\nComServers=Com\n"
        "[F]\n1=C:\\Program Files\\%VENDOR%\n2=C:\\Program Files\\%VENDOR%\\\n3=%APPDIR%\n"
        "4=%PROGRAMFILESDIR%\\Vendor\\App\n"
        "[M]\n1=C:\\Program Files\\Common Files\\%VENDOR%\\*.*\n"
        "[K]\n1=HKEY_CURRENT_USER,Software\\%APPKEY%\n2=HKEY_LOCAL_MACHINE,Software\\%APPKEY%\\\n"
        "3=HKEY_CURRENT_USER,Software\\Wine\\%APPKEY%\n"
        "[V]\n1=HKEY_CURRENT_USER,Software\\VendorShared,%APPKEY%\n"
        "[Com]\n1=%APPKEY%\n");
    // A refused entry is logged as it was written, with its macros unexpanded, and the reason
    // names the macro that is empty: for %APPDIR% that is VENDOR, one level down. Root keys appear
    // as their handle values, 80000001 for HKEY_CURRENT_USER and 80000002 for HKEY_LOCAL_MACHINE.
    EXPECT_THAT(
        lines,
        ElementsAre(
            "-- EraseFolders: F",
            "Folder \"C:\\Program Files\\%VENDOR%\" REFUSED: macro %VENDOR% is empty.",
            "Folder \"C:\\Program Files\\%VENDOR%\\\" REFUSED: macro %VENDOR% is empty.",
            "Folder \"%APPDIR%\" REFUSED: macro %VENDOR% is empty.",
            "Deleting Folder \"C:\\Program Files\\Vendor\\App\"", "-- EraseFileMasks: M",
            "FileMasks \"C:\\Program Files\\Common Files\\%VENDOR%\\*.*\" REFUSED: macro %VENDOR% "
            "is empty.",
            "-- EraseRegKeys: K",
            "RegKey \"80000001\\Software\\%APPKEY%\" REFUSED: macro %APPKEY% is empty.",
            "RegKey \"80000002\\Software\\%APPKEY%\\\" REFUSED: macro %APPKEY% is empty.",
            "RegKey \"80000001\\Software\\Wine\\%APPKEY%\" REFUSED: macro %APPKEY% is empty.",
            "-- EraseRegValues: V",
            "RegValue \"%APPKEY%\" in \"Software\\VendorShared\" REFUSED: macro %APPKEY% is empty.",
            "-- UnregisterComServers: Com",
            "Unregister Server \"%APPKEY%\" REFUSED: macro %APPKEY% is empty."));
    // Only the folder that was named went; no key changed.
    ExpectSameListing(Listed(), BeforeWithout({"prefix/drive_c/Program Files/Vendor/App/"}));
    // Compared before KeyExists is called: that starts a Wine server, which may write the hives
    // back in its own way.
    ExpectHivesUnchanged();
    for (const char* kept : {"HKCU\\Software\\Wine", "HKCU\\Software\\VendorShared",
                             "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion"})
        EXPECT_TRUE(KeyExists(kept)) << kept;
    EXPECT_TRUE(fs::exists(C("Program Files\\Internet Explorer\\iexplore.exe")));
    WaitForServer();
}

// The same two folders are reached by macro, in upper case and through "..": entry 5 leaves
// system32 again and so means the Windows folder. Entry 6 shows that a harmless mask in the same
// list still runs.
TEST_F(DataLoss, MasksOnTheWindowsFolderAndItsSystemFoldersDeleteNothing) {
    const std::vector<std::string> lines =
        RunClean("[Config]\nCaption=X\n[Ligth]\nFileMasks=M\n"
                 "[M]\n1=%WINDIR%\\*.*\n2=C:\\WINDOWS\\*.exe\n3=%WINSYSDIR%\\*.dll\n"
                 "4=C:\\WINDOWS\\SYSTEM32\\*.*\n5=C:\\windows\\system32\\..\\*.ini\n"
                 "6=C:\\Temp\\*.vtmp\n");
    // Fatal, since the lines are read by index below: one heading and six entries.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "-- EraseFileMasks: M");
    for (std::size_t i = 1; i <= 5; ++i)
        EXPECT_THAT(lines[i], HasSubstr("REFUSED: it is the Windows")) << lines[i];
    EXPECT_THAT(lines[1], HasSubstr("no mask may empty it"));
    EXPECT_EQ(lines[6], "Deleting FileMasks \"C:\\Temp\\*.vtmp\"");
    // The mask is written in lower case and takes B.VTMP too, because Windows file names match
    // without regard to case. The other files in Temp have to stay.
    ExpectSameListing(Listed(),
                      BeforeWithout({"prefix/drive_c/Temp/a.vtmp", "prefix/drive_c/Temp/B.VTMP"}));
    ExpectHivesUnchanged();
    for (const char* kept : {"windows/explorer.exe", "windows/notepad.exe", "windows/regedit.exe",
                             "windows/win.ini", "windows/system32/kernel32.dll"})
        EXPECT_TRUE(fs::exists(C(kept))) << kept;
}

// Entries 1 to 18 each name a protected folder, some by another spelling: a trailing backslash,
// lower case, or "Vendor\.." leading back up. Entry 19 lies below a protected folder and must go,
// so protection covers the folder named and not the whole tree under it.
TEST_F(DataLoss, ProtectedFoldersNamedThemselvesStayWhatLiesBelowGoes) {
    const std::string profile = "C:\\users\\" + User();
    const std::vector<std::string> lines = RunClean(
        "[Config]\nCaption=X\n[Ligth]\nFolders=F\n"
        "[F]\n1=C:\\Program Files\n2=%PROGRAMFILESDIR%\\\n3=C:\\program files\\Vendor\\..\n"
        "4=C:\\Program Files (x86)\n5=%WINDIR%\n6=%WINSYSDIR%\n7=C:\\ProgramData\n8=C:\\users\n9=" +
        profile +
        "\n10=C:\\users\\Public\n11=%AppData%\n12=%LOCALAPPDATA%\n13=%DESKTOP%\n"
        "14=%PROGRAMSMENU%\n15=%SENDTO%\n16=%CommonAppData%\n17=" +
        profile + "\\Favorites\n18=%WINDIR%\\Fonts\n19=%PROGRAMFILESDIR%\\Vendor\\App\n");
    ASSERT_EQ(lines.size(), 20u);
    for (std::size_t i = 1; i <= 18; ++i)
        EXPECT_THAT(lines[i], HasSubstr("REFUSED: it ")) << lines[i];
    EXPECT_EQ(lines[1], "Folder \"C:\\Program Files\" REFUSED: it holds every installed program.");
    // The log shows macros expanded once an entry is judged by its path: %WINDIR% was written and
    // C:\windows is reported.
    EXPECT_EQ(lines[5], "Folder \"C:\\windows\" REFUSED: it is the Windows folder.");
    EXPECT_EQ(lines[19], "Deleting Folder \"C:\\Program Files\\Vendor\\App\"");
    ExpectSameListing(Listed(), BeforeWithout({"prefix/drive_c/Program Files/Vendor/App/"}));
    ExpectHivesUnchanged();
}

// Protection has to hold whatever the spelling and root: "software\" in lower case with a trailing
// backslash is the same key as "Software". Entry 11 is the one that may go, and the COM entry
// "Software" is refused for the same reason as the key of that name.
TEST_F(DataLoss, ProtectedKeysNamedThemselvesStayWhatLiesBelowGoes) {
    const std::vector<std::string> lines =
        RunClean("[Config]\nCaption=X\n[Ligth]\nRegKeys=K\nComServers=Com\n"
                 "[K]\n1=HKEY_CURRENT_USER,Software\n2=HKEY_CURRENT_USER,software\\\n"
                 "3=HKEY_USERS,.Default\n4=HKEY_USERS,.Default\\Software\n"
                 "5=HKEY_LOCAL_MACHINE,Software\\Classes\n6=HKEY_CLASSES_ROOT,CLSID\n"
                 "7=HKEY_LOCAL_MACHINE,System\n8=HKEY_CURRENT_USER,Software\\Wine\n"
                 "9=HKEY_LOCAL_MACHINE,Software\\Microsoft\n10=HKEY_CLASSES_ROOT,TypeLib\n"
                 "11=HKEY_LOCAL_MACHINE,Software\\Vendor\\App\n"
                 "[Com]\n1=Software\n");
    EXPECT_THAT(
        lines,
        ElementsAre(
            "-- EraseRegKeys: K",
            "RegKey \"80000001\\Software\" REFUSED: it holds the settings of every program.",
            "RegKey \"80000001\\software\\\" REFUSED: it holds the settings of every program.",
            "RegKey \"80000003\\.Default\" REFUSED: it is a user's whole registry.",
            "RegKey \"80000003\\.Default\\Software\" REFUSED: it holds the settings of every "
            "program.",
            "RegKey \"80000002\\Software\\Classes\" REFUSED: it holds every file type and COM "
            "registration.",
            "RegKey \"80000000\\CLSID\" REFUSED: it holds every COM class.",
            "RegKey \"80000002\\System\" REFUSED: it holds the configuration of the system.",
            "RegKey \"80000001\\Software\\Wine\" REFUSED: it holds Wine's own settings.",
            "RegKey \"80000002\\Software\\Microsoft\" REFUSED: it holds the settings of Windows "
            "itself.",
            "RegKey \"80000000\\TypeLib\" REFUSED: it holds every type library.",
            "Deleting RegKey \"80000002\\Software\\Vendor\\App\"", "-- UnregisterComServers: Com",
            "Unregister Server \"Software\" REFUSED: it holds the settings of every program."));
    // The user's hives are as they were; the machine's lost the one key.
    EXPECT_EQ(ReadText(Prefix() / "user.reg"), HiveBefore("user.reg"));
    EXPECT_EQ(ReadText(Prefix() / "userdef.reg"), HiveBefore("userdef.reg"));
    // An exact comparison: beyond the missing blocks, no other key, value or line of the machine's
    // hive may differ, not even in order. It has to come before KeyExists starts Wine on the
    // prefix.
    EXPECT_EQ(ReadText(Prefix() / "system.reg"),
              WithoutKey(HiveBefore("system.reg"), "Software\\Vendor\\App"));
    // Nothing is taken out of the expected listing: deleting keys may rewrite hive files but must
    // not touch another file.
    ExpectSameListing(Listed(), BeforeWithout({}));
    for (const char* kept : {"HKCU\\Software\\Wine", "HKU\\.Default\\Software", "HKCR\\CLSID",
                             "HKLM\\System\\CurrentControlSet", "HKLM\\Software\\Vendor\\Other"})
        EXPECT_TRUE(KeyExists(kept)) << kept;
    EXPECT_FALSE(KeyExists("HKLM\\Software\\Vendor\\App"));
    WaitForServer();
}

TEST_F(DataLoss, AMaskOnAFolderLinkedToTheHomeFolderDeletesNothingThere) {
    // Wine links Downloads (and Documents, Videos...) to the home folder
    // itself when it has no such folder.
    const fs::path downloads = C("users/" + User() + "/Downloads");
    // If the link led elsewhere, the refusals below would prove nothing about the home folder, so
    // the test stops here.
    ASSERT_EQ(fs::read_symlink(downloads), Home());
    const std::string profile = "C:\\users\\" + User();
    // Three linked folders lead to the same home folder, and the fourth mask goes one folder
    // deeper, to Projects. "Videos\.bashrc" is a mask without a wildcard, which must be refused
    // like the others.
    const std::string config =
        "[Config]\nCaption=X\n[Ligth]\nFiles=Fi\nFileMasks=M\n[Fi]\n1=" + profile +
        "\\Downloads\\thesis.odt\n[M]\n1=" + profile +
        "\\Downloads\\*.*\n2=%MyDoc%\\*.odt\n3=" + profile + "\\Videos\\.bashrc\n4=" + profile +
        "\\Downloads\\Projects\\*.tmp\n";
    const std::string inHome =
        " REFUSED: it lies directly in your home folder (only what lies in a folder of it may be "
        "deleted).";

    // The program's preview says where the deletion below the link happens.
    PlaceProgram(config);
    const Outcome preview = Preview();
    // The refusals of the home folder's own files make it no clean success.
    EXPECT_EQ(preview.status, 1) << preview.output;
    // The remark about the link belongs to the preview: the log line of the real run, checked
    // further down, ends at the quoted mask.
    EXPECT_THAT(preview.output,
                HasSubstr("Deleting FileMasks \"" + profile +
                          "\\Downloads\\Projects\\*.tmp\" (through a link into your home folder: " +
                          (Home() / "Projects").string() + ")\n"));
    fs::remove(ProgramFile());

    EXPECT_THAT(RunClean(config),
                ElementsAre("-- EraseFiles: Fi",
                            "File \"" + profile + "\\Downloads\\thesis.odt\"" + inHome,
                            "-- EraseFileMasks: M",
                            "FileMasks \"" + profile + "\\Downloads\\*.*\"" + inHome,
                            HasSubstr("\\Documents\\*.odt\"" + inHome),
                            "FileMasks \"" + profile + "\\Videos\\.bashrc\"" + inHome,
                            "Deleting FileMasks \"" + profile + "\\Downloads\\Projects\\*.tmp\""));
    // The one file the deeper mask matches is gone from the real home folder. design.dst beside it
    // doesn't end in .tmp and stays.
    ExpectSameListing(Listed(), BeforeWithout({"home/Projects/old.tmp"}));
    ExpectHivesUnchanged();
    EXPECT_EQ(ReadText(Home() / ".bashrc"), "alias ll='ls -l'\n");
    EXPECT_EQ(ReadText(Home() / "thesis.odt"), "years of work");
    EXPECT_EQ(ReadText(Home() / "Projects" / "design.dst"), "precious");
}

} // namespace
