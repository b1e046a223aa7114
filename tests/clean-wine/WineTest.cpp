// clean against a prefix that Wine itself made (wineboot) and filled (reg
// import, reg add), checked with Wine's own reg query and with the file
// system: exactly what a configuration names goes, decoys and neighbours
// stay, a running server is refused before anything changes (whatever
// TMPDIR it was started with), Z: reaches neither the home folder nor the
// prefix, the hives Wine writes back still lack the deleted keys (also
// through a hive that is a link), the restart restarts the prefix, and
// Wine starts cleanly.
//
// The prefix is made once per build (test clean-wine-prefix) and copied
// for each test; Wine runs without a display, with HOME and WINEPREFIX in
// the test's own temporary folder.
#include "engine/Clean.h"
#include "platform/ProgramInfo.h"
#include "platform/Text.h"
#include "platform/WineServer.h"

#include "WineFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using winetest::Outcome;
using winetest::Quote;
using winetest::ReadText;
using winetest::WriteText;

// Uses the default empty home folder, so Wine's links into it find no folders there. Tests take a
// Snapshot before and after what must change nothing, and let Wine itself judge what did change.
class WinePrefix : public winetest::WineFixture {
protected:
    WinePrefix() : WineFixture("clean-wine") {}

    // The hive files and every file below drive_c\Program Files, drive_c\Temp
    // and drive_c\windows\*.ini, with their contents.
    std::map<std::string, std::string> Snapshot() const {
        // Holds contents rather than sizes and times, so a file rewritten with the same text
        // counts as unchanged. Below Program Files it reads the Vendor folder, and nothing of the
        // home folder is in it: changes there need checks of their own.
        std::map<std::string, std::string> files = Hives();
        for (const char* folder : {"Program Files/Vendor", "Temp"})
            for (const auto& entry : fs::recursive_directory_iterator(C(folder)))
                files[fs::relative(entry.path(), Prefix()).string()] =
                    entry.is_regular_file() ? ReadText(entry.path()) : "<folder>";
        // A missing file gets a text of its own, so its disappearance shows as a difference and
        // reading it is never tried.
        for (const char* ini : {"windows/vendor.ini", "windows/keep.ini"})
            files[ini] = fs::exists(C(ini)) ? ReadText(C(ini)) : "<absent>";
        return files;
    }

    // Wine starts on the prefix and reports no damaged hive.
    void ExpectWineStartsCleanly() const {
        // Waiting for the server matters to the callers: once it has ended, the hives on disk are
        // what Wine wrote back, and they can be read.
        const Outcome boot = Shell("wineboot && wineserver -w");
        EXPECT_EQ(boot.status, 0) << boot.output;
        // GoogleTest's expression, not std::regex: see EngineFixture.cpp.
        EXPECT_THAT(boot.output, testing::Not(testing::ContainsRegex("\\.reg:[0-9]+:")));
    }

    // The path of a Unix folder or file through the prefix's drive Z:.
    static std::string Z(const fs::path& unixPath) {
        // Z: stands for "/", so the Unix path follows the colon directly: /tmp/x becomes Z:\tmp\x.
        std::string path = "Z:" + unixPath.string();
        for (auto& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }
};

// Under [Ligth] each kind of entry names the section that holds its list, so "Folders=F" leads to
// [F]. The entries match what the prefix was filled with, and most have a neighbour with a similar
// name that must survive. RUN_LINES has to be kept in step with this text.
const char* const TEST_CONFIG = "[Config]\n"
                                "Caption=Remove Vendor App\n"
                                "[Ligth]\n"
                                "Folders=F\nFiles=Fi\nFileMasks=M\nRegKeys=K\nRegValues=V\n"
                                "ComServers=Com\n"
                                "[F]\n1=%PROGRAMFILESDIR%\\Vendor\\App\n"
                                "[Fi]\n1=%WINDIR%\\vendor.ini\n"
                                "[M]\n1=C:\\Temp\\*.vtmp\n"
                                "[K]\n1=HKEY_CURRENT_USER,Software\\Vendor\n"
                                "2=HKEY_LOCAL_MACHINE,Software\\Vendor\\App\n"
                                "3=HKEY_USERS,S-1-5-21-0-0-0-1000\\Software\\VendorHku\n"
                                "[V]\n1=HKEY_CURRENT_USER,Software\\VendorShared,VendorPath\n"
                                "[Com]\n1=Vendor.Document\n";

// What TEST_CONFIG must log, in the order the engine works: folders, files, masks, keys, values,
// COM servers. The same list serves the run and the preview, which must not differ. Macros appear
// expanded, and root keys as handle values, 80000003 being HKEY_USERS. The last test picks the
// folder's line by its index 1.
const std::vector<std::string> RUN_LINES = {
    "-- EraseFolders: F",
    "Deleting Folder \"C:\\Program Files\\Vendor\\App\"",
    "-- EraseFiles: Fi",
    "Deleting File \"C:\\windows\\vendor.ini\"",
    "-- EraseFileMasks: M",
    "Deleting FileMasks \"C:\\Temp\\*.vtmp\"",
    "-- EraseRegKeys: K",
    "Deleting RegKey \"80000001\\Software\\Vendor\"",
    "Deleting RegKey \"80000002\\Software\\Vendor\\App\"",
    "Deleting RegKey \"80000003\\S-1-5-21-0-0-0-1000\\Software\\VendorHku\"",
    "-- EraseRegValues: V",
    "Deleting RegValue \"VendorPath\" in \"Software\\VendorShared\"",
    "-- UnregisterComServers: Com",
    "Unregister Server \"Vendor.Document\"",
};

// Looks at the result from three sides: the file system, Wine's own reg on the cleaned hives, and
// the hives again after Wine has started and written them back.
TEST_F(WinePrefix, ExactlyWhatIsNamedGoesAndWineAgrees) {
    EXPECT_THAT(RunClean(TEST_CONFIG), ::testing::ElementsAreArray(RUN_LINES));
    // Without Reboot in the configuration the run has nothing to ask, so a dialog here would be an
    // unexpected message.
    EXPECT_TRUE(dialogs.empty());

    // Files and folders.
    EXPECT_FALSE(fs::exists(C("Program Files\\Vendor\\App")));
    EXPECT_EQ(ReadText(C("Program Files\\Vendor\\Keep\\keep.txt")), "keep");
    EXPECT_FALSE(fs::exists(C("windows\\vendor.ini")));
    EXPECT_EQ(ReadText(C("windows\\keep.ini")), "[k]");
    EXPECT_FALSE(fs::exists(C("Temp\\a.vtmp")));
    EXPECT_FALSE(fs::exists(C("Temp\\B.VTMP")));
    EXPECT_EQ(ReadText(C("Temp\\keep.txt")), "k");
    EXPECT_TRUE(fs::exists(C("windows\\system32\\kernel32.dll")));

    // The registry, as Wine sees it.
    for (const char* gone :
         {"HKCU\\Software\\Vendor", "HKLM\\Software\\Vendor\\App", "HKCU\\Software\\VendorHku",
          "HKCR\\Vendor.Document", "HKCR\\CLSID\\{AAAAAAAA-0000-0000-0000-000000000001}"})
        EXPECT_FALSE(KeyExists(gone)) << gone;
    // The neighbours are chosen to catch loose matching: VendorKeep begins with the deleted name
    // Vendor, and VendorHkuKeep with VendorHku. CLSID\CLSID and the second class must outlive the
    // removal of Vendor.Document and its own class.
    for (const char* kept :
         {"HKCU\\Software\\VendorKeep", "HKCU\\Software\\VendorAdded",
          "HKLM\\Software\\Vendor\\Other", "HKCU\\Software\\VendorHkuKeep", "HKCR\\Vendor.Decoy",
          "HKCR\\CLSID\\{AAAAAAAA-0000-0000-0000-000000000002}", "HKCR\\CLSID\\CLSID"})
        EXPECT_TRUE(KeyExists(kept)) << kept;
    // Deleting a value must leave its key and the other values in it, so both halves are asked
    // for.
    EXPECT_FALSE(ValueExists("HKCU\\Software\\VendorShared", "VendorPath"));
    EXPECT_TRUE(ValueExists("HKCU\\Software\\VendorShared", "Other"));
    EXPECT_TRUE(ValueExists("HKLM\\Software\\Vendor\\Other", "Version"));
    // reg writes its export in UTF-16, so it is converted before the searches below, which look
    // for plain bytes.
    const Outcome exported = Shell("wine reg export 'HKCU\\Software' hkcu.reg /y && "
                                   "iconv -f UTF-16 -t UTF-8 hkcu.reg");
    ASSERT_EQ(exported.status, 0) << exported.output;
    EXPECT_THAT(exported.output, HasSubstr("[HKEY_CURRENT_USER\\Software\\VendorKeep]"));
    // The closing bracket makes this the key itself: without it the text would also match
    // VendorKeep, which must be there. The next check leaves the bracket out so as to cover
    // subkeys of App as well.
    EXPECT_THAT(exported.output, Not(HasSubstr("[HKEY_CURRENT_USER\\Software\\Vendor]")));
    EXPECT_THAT(exported.output, Not(HasSubstr("[HKEY_CURRENT_USER\\Software\\Vendor\\App")));
    WaitForServer();

    // Wine starts cleanly, and the hives it writes back still lack the keys.
    ExpectWineStartsCleanly();
    // Read only now, after Wine has started and its server has ended: a key that Wine brought back
    // from somewhere would be in these files.
    const std::string user = ReadText(Prefix() / "user.reg");
    const std::string system = ReadText(Prefix() / "system.reg");
    EXPECT_THAT(user, Not(HasSubstr("[Software\\\\Vendor]")));
    EXPECT_THAT(user, Not(HasSubstr("[Software\\\\VendorHku]")));
    EXPECT_THAT(user, Not(HasSubstr("\"VendorPath\"")));
    EXPECT_THAT(user, HasSubstr("[Software\\\\VendorKeep]"));
    EXPECT_THAT(system, Not(HasSubstr("[Software\\\\Vendor\\\\App]")));
    // HKEY_CLASSES_ROOT as the machine sees it is kept under Software\Classes in system.reg, so
    // that is where the COM server's name must be missing.
    EXPECT_THAT(system, Not(HasSubstr("[Software\\\\Classes\\\\Vendor.Document")));
    EXPECT_THAT(system, HasSubstr("[Software\\\\Vendor\\\\Other]"));
}

// The preview is the built program in a process of its own, the run is the engine inside this one.
// Both must give the same lines for the same configuration.
TEST_F(WinePrefix, TheProgramsPreviewChangesNothingAndTellsTheRunsLines) {
    PlaceProgram(TEST_CONFIG);
    const auto before = Snapshot();
    const Outcome preview = Preview();
    ASSERT_EQ(preview.status, 0) << preview.output;
    // Has to stand before RunClean, which deletes what the snapshot holds.
    EXPECT_EQ(Snapshot(), before);

    std::string expected;
    for (const std::string& line : RUN_LINES)
        expected += line + "\n";
    // An exact match: the preview prints these lines and nothing else, no heading and no closing
    // line.
    EXPECT_EQ(preview.output, expected);
    EXPECT_THAT(RunClean(TEST_CONFIG), ::testing::ElementsAreArray(RUN_LINES));
}

TEST_F(WinePrefix, ARunningServerIsRefusedBeforeAnythingChanges) {
    // With -p the server stays after its last client has gone, so it is sure to be running still
    // when the engine looks for it.
    ASSERT_EQ(Shell("wineserver -p").status, 0);
    ASSERT_TRUE(KeyExists("HKCU\\Software\\Vendor")); // the server is up and answers
    const auto before = Snapshot();
    WriteText(Beside("clean.ini"), TEST_CONFIG);
    {
        // Not done through RunClean, since the exception has to be caught and its message read.
        // Reaching FAIL means that the engine worked on hives the server still holds in memory and
        // could write over.
        HClean clean;
        try {
            clean.Execute();
            FAIL() << "ran under a running server";
        } catch (const ECleanError& error) {
            EXPECT_THAT(winepfx::WideToUtf8(error.Message()), HasSubstr("Wine server is running"));
        }
    }
    EXPECT_EQ(Snapshot(), before);
    ASSERT_EQ(Shell("wineserver -k; wineserver -w").status, 0);
    // Asked again after the old server has ended, so the answer comes from the hives on disk and
    // not from what that server had in memory.
    EXPECT_TRUE(KeyExists("HKCU\\Software\\Vendor"));
    WaitForServer();
}

// Each entry names a container of all classes, interfaces or type libraries and not one program's
// server. Deleting HKCR\CLSID as if it were a server would take every COM class in the prefix with
// it.
TEST_F(WinePrefix, SharedClassContainersStay) {
    const auto classCount = [this] {
        const Outcome listed = Shell("wine reg query 'HKCR\\CLSID'");
        EXPECT_EQ(listed.status, 0);
        std::size_t count = 0;
        std::istringstream lines(listed.output);
        // Counts the lines that start with the container's path and a further backslash, which are
        // its subkeys. The container's own line has no such backslash and is left out.
        for (std::string line; std::getline(lines, line);)
            count += line.rfind("HKEY_CLASSES_ROOT\\CLSID\\", 0) == 0 ? 1 : 0;
        return count;
    };
    const std::size_t classes = classCount();
    // Makes the comparison at the end mean something: if the query had listed nothing, zero before
    // and zero after would pass as equal.
    EXPECT_GT(classes, 500u);
    // The count started a Wine server, and the engine refuses to run until it has ended.
    WaitForServer();
    EXPECT_THAT(RunClean("[Config]\nCaption=X\n[Ligth]\nComServers=C\n[C]\n1=CLSID\n2=Interface\n"
                         "3=TypeLib\n"),
                ElementsAre("-- UnregisterComServers: C",
                            HasSubstr("Unregister Server \"CLSID\" REFUSED"),
                            HasSubstr("Unregister Server \"Interface\" REFUSED"),
                            HasSubstr("Unregister Server \"TypeLib\" REFUSED")));
    EXPECT_EQ(classCount(), classes);
    EXPECT_TRUE(KeyExists("HKCR\\CLSID\\CLSID"));
    WaitForServer();
}

TEST_F(WinePrefix, TheDocumentsLinkIntoHomeIsAShellFolderAndStays) {
    // Wine links the user's Documents (and Desktop, Pictures...) to HOME
    // when HOME has no such folders.
    std::vector<fs::path> links;
    // Links elsewhere are passed over. SetUp has already turned the template's links to this
    // test's home folder, so they compare equal to Home().
    for (const auto& entry : fs::recursive_directory_iterator(C("users")))
        if (entry.is_symlink() && fs::read_symlink(entry.path()) == Home())
            links.push_back(entry.path());
    // At least two, so that the test also shows that links not named in the configuration stay.
    ASSERT_GE(links.size(), 2u);
    WriteText(Home() / "thesis.odt", "years of work");
    const std::vector<std::string> lines =
        RunClean("[Config]\nCaption=X\n[Ligth]\nFolders=F\n[F]\n1=%MyDoc%\n");
    ASSERT_EQ(lines.size(), 2u);
    // The pattern leaves the user's name open, as it depends on who made the prefix.
    EXPECT_THAT(lines[1], ::testing::MatchesRegex(
                              R"(Folder "C:\\users\\.*\\Documents" REFUSED: .*shell folder.*)"));
    EXPECT_EQ(ReadText(Home() / "thesis.odt"), "years of work");
    // is_symlink looks at the link and not at the folder behind it, so a real folder put in its
    // place would fail here.
    for (const fs::path& link : links)
        EXPECT_TRUE(fs::is_symlink(link)) << link;
    ExpectWineStartsCleanly();
}

// An entry is judged by the place on disk it leads to, not by its drive letter: the prefix's
// drive_c named through Z: is still the root of a drive, and "Z:\tmp\x\.." is /tmp. What lies
// deeper in the home folder was named explicitly and may go.
TEST_F(WinePrefix, ZReachesNeitherTheHomeFolderNorThePrefix) {
    // Wine maps Z: to "/" in every prefix.
    ASSERT_EQ(fs::read_symlink(Prefix() / "dosdevices" / "z:"), "/");
    // Two things that may be deleted, one as a folder and one by a mask, so the refusals can't
    // come from Z: being refused as a whole.
    WriteText(Home() / "Work" / "Leftover" / "cache.bin", "cache");
    WriteText(Home() / "Work" / "thesis.odt", "years of work");
    const std::string home = Z(Home());
    const std::string prefix = Z(Prefix());
    const auto before = Snapshot();
    EXPECT_THAT(
        RunClean("[Config]\nCaption=X\n[Ligth]\nFolders=D\nFiles=F\nFileMasks=M\n[D]\n1=" + home +
                 "\n2=" + prefix + "\n3=" + prefix + "\\drive_c\n4=Z:\\tmp\\x\\..\n5=" + prefix +
                 "\\dosdevices\n6=" + home + "\\Work\\Leftover\n[F]\n1=" + prefix +
                 "\\user.reg\n2=" + prefix + "\\system.reg\n[M]\n1=" + prefix +
                 "\\*.reg\n2=" + home + "\\Work\\*.odt\n"),
        ElementsAre("-- EraseFolders: D", HasSubstr("REFUSED: it is your home folder"),
                    HasSubstr("REFUSED: it is the Wine prefix"),
                    HasSubstr("REFUSED: it is the root of a drive"),
                    HasSubstr("REFUSED: it is "), // /tmp: a system folder (or above HOME)
                    HasSubstr("REFUSED: it belongs to the Wine prefix itself"),
                    "Deleting Folder \"" + home + "\\Work\\Leftover\"", "-- EraseFiles: F",
                    HasSubstr("REFUSED: it belongs to the Wine prefix itself"),
                    HasSubstr("REFUSED: it belongs to the Wine prefix itself"),
                    "-- EraseFileMasks: M", HasSubstr("REFUSED: it belongs to the Wine prefix"),
                    "Deleting FileMasks \"" + home + "\\Work\\*.odt\""));
    // The snapshot covers the prefix alone, so the two deletions in the home folder don't disturb
    // it and are checked separately below.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(fs::exists(Home() / "Work" / "Leftover"));
    EXPECT_FALSE(fs::exists(Home() / "Work" / "thesis.odt")); // named below HOME: the user's choice
    EXPECT_TRUE(fs::exists(Prefix() / "dosdevices" / "c:"));
    EXPECT_TRUE(KeyExists("HKCU\\Software\\Vendor"));
    WaitForServer();
    ExpectWineStartsCleanly();
}

TEST_F(WinePrefix, RebootRestartsThePrefixWithWinebootNeverTheMachine) {
    // A stand-in wineboot first on PATH notes how it was called, then hands
    // over to Wine's own, so the prefix really restarts.
    const fs::path standIn = Root() / "stand-in";
    WriteText(standIn / "wineboot", "#!/bin/sh\nprintf '%s|%s\\n' \"$*\" \"$WINEPREFIX\" >>" +
                                        Quote((Root() / "wineboot.calls").string()) +
                                        "\nunset DISPLAY WAYLAND_DISPLAY\nexport WINEDEBUG=-all "
                                        "WINEDLLOVERRIDES='mscoree,mshtml='\nexec " +
                                        Quote(WINEBOOT_PROGRAM) + " \"$@\"\n");
    fs::permissions(standIn / "wineboot", fs::perms::owner_all);
    setenv("PATH", (standIn.string() + ":" + std::getenv("PATH")).c_str(), 1);
    // The hook answers questions with No by default, and the restart is what the question asks
    // about.
    answerYes = true;
    EXPECT_THAT(
        RunClean("[Config]\nCaption=X\n[Ligth]\nRegKeys=K\nReboot=True\n"
                 "[K]\n1=HKEY_CURRENT_USER,Software\\Vendor\n"),
        ElementsAre("-- EraseRegKeys: K", "Deleting RegKey \"80000001\\Software\\Vendor\"",
                    "The Wine prefix " + Prefix().string() + " was restarted (wineboot -r)."));
    EXPECT_THAT(dialogs, ElementsAre("You must reboot your system. Reboot now ?"));
    // The whole file is compared: one call, with -r as its sole argument, on this test's prefix.
    EXPECT_EQ(ReadText(Root() / "wineboot.calls"), "-r|" + Prefix().string() + "\n");
    // The restarted prefix may still be running when the engine returns, and user.reg is worth
    // reading once the server has written it.
    WaitForServer();
    // The restart ran on the cleaned registry and wrote it back without the key.
    EXPECT_THAT(ReadText(Prefix() / "user.reg"), Not(HasSubstr("[Software\\\\Vendor]")));
    EXPECT_THAT(ReadText(Prefix() / "user.reg"), HasSubstr("[Software\\\\VendorKeep]"));
    ExpectWineStartsCleanly();
}

TEST_F(WinePrefix, AServerStartedWithAnotherTmpdirIsRefusedToo) {
    const fs::path otherTmp = Root() / "other-tmp";
    fs::create_directories(otherTmp);
    // Goes in front of each command meant for this server: a wineserver or wine started without it
    // would look for the socket elsewhere and not find this one.
    const std::string withTmp = "TMPDIR=" + Quote(otherTmp.string()) + " ";
    ASSERT_EQ(Shell(withTmp + "wineserver -p").status, 0);
    // The server is up and answers (its start-up may go on after the
    // command returned).
    ASSERT_EQ(Shell(withTmp + "wine reg query 'HKCU\\Software\\Vendor'").status, 0);
    // Its socket lies below that TMPDIR, which this process does not have;
    // its working folder gives it away.
    EXPECT_TRUE(winepfx::WineServerProcessRunning(Prefix()));
    const auto before = Snapshot();
    WriteText(Beside("clean.ini"), TEST_CONFIG);
    {
        HClean clean;
        // The exception leaves Execute, so the log is read directly with LogBody. It must hold the
        // reason and the closing statement, with no line of a deletion.
        EXPECT_THROW(clean.Execute(), ECleanError);
    }
    EXPECT_THAT(LogBody(), ElementsAre(HasSubstr("Wine server is running"),
                                       "Run stopped before its first step: nothing was deleted."));
    // The program's preview stops at the same point and fails.
    PlaceProgram(TEST_CONFIG);
    const Outcome preview = Preview();
    // A run that would be refused must not look like success to a script that tries the preview
    // first.
    EXPECT_EQ(preview.status, 1);
    EXPECT_THAT(preview.output,
                HasSubstr("PREVIEW: the run would stop here; nothing would be deleted.\n"));
    EXPECT_THAT(preview.output, Not(HasSubstr("Deleting")));
    EXPECT_EQ(Snapshot(), before);
    // Stopped here, because the command in TearDown runs without this TMPDIR and would not reach
    // the server.
    ASSERT_EQ(Shell(withTmp + "wineserver -k; " + withTmp + "wineserver -w").status, 0);
}

TEST_F(WinePrefix, AHiveThatIsALinkIsChangedInItsTargetAndWineAgrees) {
    // The hive moves out of the prefix but stays in the test's folder, so it is removed with the
    // rest.
    const fs::path target = Root() / "hives" / "user.reg";
    fs::create_directories(target.parent_path());
    fs::rename(Prefix() / "user.reg", target);
    fs::create_symlink(target, Prefix() / "user.reg");
    EXPECT_THAT(
        RunClean("[Config]\nCaption=X\n[Ligth]\nRegKeys=K\n"
                 "[K]\n1=HKEY_CURRENT_USER,Software\\Vendor\n"),
        ElementsAre("-- EraseRegKeys: K", "Deleting RegKey \"80000001\\Software\\Vendor\""));
    // Saving by putting a new file in the place of user.reg would replace the link and leave the
    // real hive unchanged. Both the link and the text of its target are therefore checked.
    EXPECT_TRUE(fs::is_symlink(Prefix() / "user.reg"));
    EXPECT_THAT(ReadText(target), Not(HasSubstr("[Software\\\\Vendor]")));
    EXPECT_FALSE(KeyExists("HKCU\\Software\\Vendor"));
    EXPECT_TRUE(KeyExists("HKCU\\Software\\VendorKeep"));
    WaitForServer();
    // Wine wrote its registry back through the link: still a link, still
    // without the key.
    EXPECT_TRUE(fs::is_symlink(Prefix() / "user.reg"));
    EXPECT_THAT(ReadText(target), Not(HasSubstr("[Software\\\\Vendor]")));
    // No temporary file of a save may be left in the prefix, whatever the rest of its name is.
    for (const auto& entry : fs::directory_iterator(Prefix()))
        EXPECT_EQ(entry.path().filename().string().find(".clean-tmp-"), std::string::npos);
}

TEST_F(WinePrefix, MalformedLinesStopTheProgramBeforeAnythingChanges) {
    PlaceProgram("[Config]\nCaption=X\n[Ligth]\nFolders F\n[F\n1=%PROGRAMFILESDIR%\\Vendor\\App\n");
    const auto before = Snapshot();
    const Outcome preview = Preview();
    EXPECT_EQ(preview.status, 1);
    EXPECT_THAT(preview.output, HasSubstr(Beside("clean.ini").string()));
    EXPECT_THAT(preview.output, HasSubstr("line 4: \"Folders F\" has no \"=\""));
    EXPECT_THAT(preview.output, HasSubstr("line 5: \"[F\" is a section header without"));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(WinePrefix, AMaskTakesALinkToAFolderAsAFileAndLeavesItsTarget) {
    fs::create_directory_symlink(C("Program Files/Vendor/Keep"), C("Temp/keep.vtmp"));
    fs::create_directories(C("Links"));
    // This link is the sole entry of its folder, while the one in Temp lies among ordinary files
    // that match or don't match the mask.
    fs::create_directory_symlink(C("Program Files/Vendor/Keep"), C("Links/only.lnk"));
    EXPECT_THAT(RunClean("[Config]\nCaption=X\n[Ligth]\nFileMasks=M\n"
                         "[M]\n1=C:\\Temp\\*.vtmp\n2=C:\\Links\\*.lnk\n"),
                ElementsAre("-- EraseFileMasks: M", "Deleting FileMasks \"C:\\Temp\\*.vtmp\"",
                            "Deleting FileMasks \"C:\\Links\\*.lnk\""));
    // symlink_status looks at the link itself. A plain exists() follows it and would also say
    // "gone" if the target had been deleted and the link left hanging.
    EXPECT_FALSE(fs::exists(fs::symlink_status(C("Temp/keep.vtmp"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(C("Links/only.lnk"))));
    EXPECT_FALSE(fs::exists(C("Temp/a.vtmp")));
    // The text behind the link is untouched, so the mask removed the link and did not go through
    // it.
    EXPECT_EQ(ReadText(C("Program Files/Vendor/Keep/keep.txt")), "keep");
    EXPECT_EQ(ReadText(C("Temp/keep.txt")), "k");
}

TEST_F(WinePrefix, TheInstalledProgramFindsItsConfigurationByConfigOrXdg) {
    // The built program itself, like an installed one: nothing beside it
    // is this test's.
    const std::string program = Quote((fs::path(BIN_DIR) / "clean").string());
    const fs::path xdg = Root() / "xdg";
    WriteText(xdg / "clean" / "clean.ini", TEST_CONFIG);
    const auto before = Snapshot();
    // The assignment stands inside the command because Shell takes XDG_CONFIG_HOME out of the
    // environment it passes on.
    const Outcome fromXdg =
        Shell("XDG_CONFIG_HOME=" + Quote(xdg.string()) + " " + program + " /PREVIEW");
    ASSERT_EQ(fromXdg.status, 0) << fromXdg.output;
    std::string expected;
    for (const std::string& line : RUN_LINES)
        expected += line + "\n";
    EXPECT_EQ(fromXdg.output, expected);

    WriteText(Root() / "remove-vendor.ini", TEST_CONFIG);
    // The relative name works because Shell changes to the test's folder first.
    const Outcome fromConfig = Shell(program + " --config remove-vendor.ini /PREVIEW");
    ASSERT_EQ(fromConfig.status, 0) << fromConfig.output;
    EXPECT_EQ(fromConfig.output, expected);
    EXPECT_EQ(Snapshot(), before);

    // And the run itself from the named file.
    winepfx::SetProgramArguments(
        {L"/LOG", L"--config", winepfx::Utf8ToWide((Root() / "remove-vendor.ini").string())});
    {
        HClean clean;
        clean.Execute();
    }
    EXPECT_FALSE(fs::exists(C("Program Files\\Vendor\\App")));
    // The log lies beside the configuration that was named, in the root and not in bin, so LogBody
    // would look in the wrong place.
    EXPECT_THAT(ReadText(Root() / "clean.log"), HasSubstr(RUN_LINES[1]));
    EXPECT_FALSE(KeyExists("HKCU\\Software\\Vendor"));
    WaitForServer();
}

} // namespace
