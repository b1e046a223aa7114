// A run as its user sees it: the preview tells exactly the real run's
// lines, the configuration is read in the encodings Windows editors save
// and looked for where the user keeps it, a mistyped one is refused, a
// missing prefix is named before anything runs, the current user's key
// under HKEY_USERS is the user's hive, and the restart is logged.
#include "EngineFixture.h"

#include "platform/Restart.h"
#include "platform/Text.h"
#include "support/RegistryEx.h"
#include "support/Zip.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Adds one helper to the engine fixture: a full run with logging, whose result is the log body.
// Tests that compare a preview with a real run call it twice on the same prefix.
class CleanRun : public EngineFixture {
protected:
    // The arguments replace those of an earlier call, and /LOG is added to every list because the
    // log body is what the caller gets back. Standard output is captured and dropped, which keeps
    // the engine's printed lines out of the test's own output.
    std::vector<std::string> RunAndLog(std::vector<std::wstring> arguments) {
        arguments.push_back(L"/LOG");
        SetArguments(arguments);
        ::testing::internal::CaptureStdout();
        {
            // The block ends the engine object's life before LogBody reads the log, so the lines
            // are those on disk once the run is completely over.
            HClean clean;
            clean.Execute();
        }
        (void)::testing::internal::GetCapturedStdout();
        return LogBody();
    }
};

TEST_F(CleanRun, APreviewOfNestedEntriesTellsTheRealRunsLines) {
    MakeFile("Vendor\\App\\app.exe", "MZ");
    MakeFile("Vendor\\App\\lang\\en.txt", "en");
    MakeFile("Vendor\\keep.txt", "keep");
    MakeFile("Temp\\a.vtmp", "a");
    AppendToHive("user.reg", "\n[Software\\\\Vendor] 1700000000\n\"Owner\"=\"vendor\"\n"
                             "\n[Software\\\\Vendor\\\\App] 1700000000\n\"Size\"=dword:1\n"
                             "\n[Software\\\\Keep] 1700000000\n\"Kept\"=\"yes\"\n");
    // The entries overlap on purpose. Folder 1 holds folder 2 and file 1, file 2 is the one file
    // the mask matches, key 1 holds key 2 and with it the key of value 1, and values 2 and 3 are
    // the same. A preview that only looked at the disk would find all of them and tell other lines
    // than the real run.
    WriteConfig(
        "[Config]\nCaption=X\n[Ligth]\nFolders=D\nFiles=F\nFileMasks=M\nRegKeys=K\n"
        "RegValues=V\n"
        "[D]\n1=C:\\Vendor\\App\n2=C:\\Vendor\\App\\lang\n"
        "[F]\n1=C:\\Vendor\\App\\app.exe\n2=C:\\Temp\\a.vtmp\n3=C:\\Vendor\\keep.txt\n"
        "[M]\n1=C:\\Temp\\*.vtmp\n"
        "[K]\n1=HKEY_CURRENT_USER,Software\\Vendor\n2=HKEY_CURRENT_USER,Software\\Vendor\\App\n"
        "[V]\n1=HKEY_CURRENT_USER,Software\\Vendor\\App,Size\n"
        "2=HKEY_CURRENT_USER,Software\\Keep,Kept\n3=HKEY_CURRENT_USER,Software\\Keep,Kept\n");
    // The snapshot leaves out what lies in the program's folder, so the log written there does not
    // count as a change.
    const auto before = Snapshot();
    // The preview has to come first: it must leave everything in place, so the real run below
    // starts from the same state. In the other order the preview would find nothing left to
    // delete.
    const std::vector<std::string> preview = RunAndLog({L"/PREVIEW"});
    EXPECT_EQ(Snapshot(), before);
    const std::vector<std::string> real = RunAndLog({});
    EXPECT_EQ(preview, real);
    // 80000001 is the value of HKEY_CURRENT_USER in hexadecimal. Value 1 of section V gets no line
    // at all, because its key Software\Vendor\App already went with Software\Vendor, while the
    // second mention of Kept gets a NOT FOUND line, because the key Software\Keep is still there.
    EXPECT_THAT(real, ElementsAre("-- EraseFolders: D", "Deleting Folder \"C:\\Vendor\\App\"",
                                  "Folder \"C:\\Vendor\\App\\lang\" NOT FOUND.", "-- EraseFiles: F",
                                  "File \"C:\\Vendor\\App\\app.exe\" NOT FOUND.",
                                  "Deleting File \"C:\\Temp\\a.vtmp\"",
                                  "Deleting File \"C:\\Vendor\\keep.txt\"", "-- EraseFileMasks: M",
                                  "FileMasks \"C:\\Temp\\*.vtmp\" NOT FOUND.", "-- EraseRegKeys: K",
                                  "Deleting RegKey \"80000001\\Software\\Vendor\"",
                                  "RegKey \"80000001\\Software\\Vendor\\App\" NOT FOUND.",
                                  "-- EraseRegValues: V",
                                  "Deleting RegValue \"Kept\" in \"Software\\Keep\"",
                                  "RegValue \"Kept\" in \"Software\\Keep\" NOT FOUND."));
}

TEST_F(CleanRun, APreviewFollowsALinkedFolderAsTheRunDoes) {
    WriteText(Home() / "Projects" / "design.dst", "precious");
    MakeDir("Vendor");
    fs::create_directory_symlink(Home() / "Projects", C("Vendor\\Projects"));
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nFolders=D\nFiles=F\n[D]\n1=C:\\Vendor\\Projects\n"
                "[F]\n1=C:\\Vendor\\Projects\\design.dst\n");
    std::vector<std::string> preview = RunAndLog({L"/PREVIEW"});
    EXPECT_TRUE(fs::is_symlink(C("Vendor\\Projects")));
    // The preview says where the link leads; the run's line is the plain one.
    ASSERT_EQ(preview.size(), 4u);
    EXPECT_EQ(preview[1], "Deleting Folder \"C:\\Vendor\\Projects\" (a link into your home "
                          "folder, to " +
                              (Home() / "Projects").string() + ": only the link is removed)");
    preview[1] = "Deleting Folder \"C:\\Vendor\\Projects\"";
    EXPECT_EQ(preview, RunAndLog({}));
    EXPECT_EQ(ReadText(Home() / "Projects" / "design.dst"), "precious");
}

// Works for ASCII text only: each character becomes one 16-bit unit by adding a zero byte, after
// it for little endian and before it for big endian. The letter C, 0x43, gives 43 00 or 00 43. The
// byte order mark comes first and tells the two apart.
std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) {
        if (bigEndian)
            bytes += '\0';
        bytes += c;
        if (!bigEndian)
            bytes += '\0';
    }
    return bytes;
}

TEST_F(CleanRun, AConfigurationSavedAsUtf16IsRead) {
    for (const bool bigEndian : {false, true}) {
        // Made anew in each round, since the run of the round before has deleted the folder.
        MakeFile("Vendor\\a.txt");
        WriteConfig(Utf16("[Config]\r\nCaption=Wide\r\n[Ligth]\r\nFolders=D\r\n[D]\r\n"
                          "1=C:\\Vendor\r\n",
                          bigEndian));
        {
            HClean clean;
            // Checked apart from the deletion below, so a failure shows whether the text was
            // decoded wrongly or the run did not act on it.
            EXPECT_EQ(Narrow(clean.IniFile().ReadString(L"Config", L"Caption", L"")), "Wide");
            clean.Execute();
        }
        EXPECT_FALSE(fs::exists(C("Vendor"))) << bigEndian;
    }
}

TEST_F(CleanRun, AConfigurationErrorNamesThePlainFileThatWasRead) {
    // The section exists but has no Caption, so the file is found and read and is then refused for
    // its content.
    WriteConfig("[Config]\nMode=X\n");
    try {
        // The constructor already reads and checks the configuration, so the error is expected
        // here and Execute is never called.
        HClean clean;
        FAIL() << "Create succeeded";
    } catch (const ECleanError& error) {
        const std::string text = Narrow(error.Message());
        EXPECT_THAT(text, HasSubstr(ProgramSibling(".nin").string()));
        EXPECT_THAT(text, HasSubstr(ProgramSibling(".ini").string() +
                                    " holds no Caption in its Config section"));
    }
}

TEST_F(CleanRun, AMissingPrefixIsNamedBeforeAnythingRuns) {
    // The configuration is complete and the folder it names was never made, so the missing prefix
    // is the only reason left for the constructor to throw.
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nFolders=D\n[D]\n1=C:\\Vendor\n");
    const fs::path missing = Root() / "no-such-prefix";
    setenv("WINEPREFIX", missing.c_str(), 1); // the fixture restores it
    try {
        HClean clean;
        FAIL() << "Create succeeded";
    } catch (const ECleanError& error) {
        EXPECT_EQ(Narrow(error.Message()), "The Wine prefix " + missing.string() +
                                               " does not exist. Set WINEPREFIX to the prefix "
                                               "to clean.");
    }
}

TEST_F(CleanRun, TheCurrentUsersSidUnderHkeyUsersIsTheUsersHive) {
    AppendToHive("user.reg", "\n[Software\\\\Vendor] 1700000000\n\"Owner\"=\"vendor\"\n"
                             "\"Other\"=\"stays\"\n\n[Software\\\\Vendor\\\\Sub] 1700000000\n");
    // As Wine 8 writes the header.
    std::string hive = ReadHive("user.reg");
    const std::string old = ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000";
    hive.replace(hive.find(old), old.size(),
                 ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000");
    WriteHive("user.reg", hive);
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nRegKeys=K\nRegValues=V\n"
                "[K]\n1=HKEY_USERS,S-1-5-21-0-0-0-1000\\Software\\Vendor\\Sub\n"
                "2=HKEY_USERS,S-1-5-21-0-0-0-1000\n3=HKEY_USERS,S-1-5-21-0-0-0-1001\\Software\n"
                "[V]\n1=HKEY_USERS,s-1-5-21-0-0-0-1000\\Software\\Vendor,Owner\n");
    EXPECT_EQ(ReadRegString(HKEY_USERS, L"S-1-5-21-0-0-0-1000\\Software\\Vendor", L"Other", L""),
              L"stays");
    EXPECT_THAT(
        RunAndLog({}),
        ElementsAre("-- EraseRegKeys: K",
                    "Deleting RegKey \"80000003\\S-1-5-21-0-0-0-1000\\Software\\Vendor\\Sub\"",
                    "RegKey \"80000003\\S-1-5-21-0-0-0-1000\" REFUSED: it is a user's "
                    "whole registry.",
                    "RegKey \"80000003\\S-1-5-21-0-0-0-1001\\Software\" REFUSED: it holds "
                    "the settings of every program.",
                    "-- EraseRegValues: V",
                    "Deleting RegValue \"Owner\" in \"s-1-5-21-0-0-0-1000\\Software\\Vendor\""));
    HRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    EXPECT_FALSE(registry.KeyExists(L"Software\\Vendor\\Sub"));
    ASSERT_TRUE(registry.OpenKey(L"Software\\Vendor", false));
    EXPECT_FALSE(registry.ValueExists(L"Owner"));
    EXPECT_TRUE(registry.ValueExists(L"Other"));
    EXPECT_TRUE(registry.KeyExists(L"Software\\Corvane\\Sequin\\Settings"));
}

} // namespace

namespace {

// Where the configuration is looked for: --config alone when given, else
// the user's configuration folder, else beside the program.
class ConfigPlaces : public EngineFixture {
protected:
    // Environment variables belong to the whole process, so one left set would change where the
    // engines of later tests look for their configuration.
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        EngineFixture::TearDown();
    }
    // The caption is also the name of the file to erase. A log line such as File "C:\Home.txt" NOT
    // FOUND therefore tells which configuration the run acted on.
    static std::string Config(const std::string& caption) {
        return "[Config]\nCaption=" + caption + "\n[Ligth]\nFiles=F\n[F]\n1=C:\\" + caption +
               ".txt\n";
    }
    // Runs the engine with the arguments set before and returns the caption from the reader it
    // used, which names the configuration that won.
    std::string CaptionOfARun() {
        HClean clean;
        clean.Execute();
        return Narrow(clean.IniFile().ReadString(L"Config", L"Caption", L""));
    }
};

TEST_F(ConfigPlaces, TheUserFolderComesBeforeTheProgramsFolder) {
    WriteConfig(Config("Beside"));
    SetArguments({L"/LOG"});
    EXPECT_EQ(CaptionOfARun(), "Beside");
    EXPECT_TRUE(fs::exists(ProgramFolder() / "clean.log"));

    // ~/.config/clean, and the log goes next to the configuration in use.
    WriteText(Home() / ".config" / "clean" / "clean.ini", Config("Home"));
    // The configuration beside the program is still there, so this answer shows the order of the
    // places and not just that the user's folder is searched.
    EXPECT_EQ(CaptionOfARun(), "Home");
    EXPECT_THAT(ReadText(Home() / ".config" / "clean" / "clean.log"),
                HasSubstr("File \"C:\\Home.txt\" NOT FOUND."));

    // $XDG_CONFIG_HOME/clean, here compressed.
    const fs::path xdg = Root() / "xdg";
    const fs::path staging = Root() / "staging.ini";
    WriteText(staging, Config("Xdg"));
    fs::create_directories(xdg / "clean");
    CompressFile(staging.wstring(), (xdg / "clean" / "clean.nin").wstring());
    setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    {
        HClean clean;
        EXPECT_EQ(Narrow(clean.ConfigFile()), (xdg / "clean" / "clean.nin").string());
        // The clean.$$$ file exists beside the packed configuration only as long as the engine
        // object lives, so this check must stand inside the block and its counterpart after it.
        EXPECT_TRUE(fs::exists(xdg / "clean" / "clean.$$$"));
    }
    EXPECT_FALSE(fs::exists(xdg / "clean" / "clean.$$$"));
    // A relative XDG_CONFIG_HOME is ignored, as the base directory rules say.
    setenv("XDG_CONFIG_HOME", "relative/place", 1);
    // The search goes on with ~/.config, as if the variable were not set, and does not skip ahead
    // to the program's folder.
    EXPECT_EQ(CaptionOfARun(), "Home");
}

TEST_F(ConfigPlaces, ConfigNamesTheOneFileUsed) {
    WriteConfig(Config("Beside"));
    WriteText(Home() / ".config" / "clean" / "clean.ini", Config("Home"));
    // Neither the folder nor the extension is one the search would try, so the file can be found
    // only through the argument.
    const fs::path own = Root() / "mine" / "remove-app.conf";
    WriteText(own, Config("Own"));
    SetArguments({L"--config", winepfx::Utf8ToWide(own.string()), L"/LOG"});
    EXPECT_EQ(CaptionOfARun(), "Own");
    // The log keeps the name clean.log and takes only its folder from the configuration.
    EXPECT_TRUE(fs::exists(own.parent_path() / "clean.log"));
    SetArguments({L"/CONFIG=" + winepfx::Utf8ToWide(own.string())});
    EXPECT_EQ(CaptionOfARun(), "Own");

    // A missing one is an error naming it alone; nothing else is used.
    SetArguments({L"--config=" + winepfx::Utf8ToWide((Root() / "absent.ini").string())});
    try {
        HClean clean;
        FAIL() << "ran without the named configuration";
    } catch (const ENoConfiguration& error) {
        const std::string text = Narrow(error.Message());
        // Only the part up to the line starting with "Write" is compared, so the advice after it
        // can be reworded. The two configurations made above still exist, and the full comparison
        // shows that neither place is mentioned.
        EXPECT_EQ(text.substr(0, text.find("\nWrite ")),
                  "No configuration found. clean looked for:\n  " +
                      (Root() / "absent.ini").string() + " not found");
    }
}

TEST_F(CleanRun, ALogFileGivenAsAWindowsPathIsNamedAsWrittenWithWhatToWrite) {
    WriteConfig("[Config]\nCaption=X\nLogFile=C:\\windows\\temp\\clean.log\n");
    SetArguments({L"/LOG"});
    try {
        HClean clean;
        FAIL() << "a log that cannot be written was accepted";
    } catch (const ECleanError& error) {
        const std::string text = Narrow(error.Message());
        EXPECT_THAT(text, HasSubstr("The log file cannot be written: "
                                    "LogFile=C:\\windows\\temp\\clean.log names "));
        EXPECT_THAT(text, HasSubstr("not a Windows path"));
        EXPECT_THAT(text, HasSubstr("LogFile=clean.log"));
        EXPECT_THAT(text, HasSubstr((Home() / ".config" / "clean").string() +
                                    ", or one you name with --config FILE."));
    }
}

TEST_F(CleanRun, MalformedLinesAreErrorsNamingTheFileLineAndText) {
    MakeFile("Vendor\\app.exe");
    // Folders F is the fourth line and [F the fifth, the numbers the message must give. Both must
    // be reported at once, not just the first one.
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nFolders F\n[F\n1=C:\\Vendor\n");
    const auto before = Snapshot();
    try {
        HClean clean;
        FAIL() << "a malformed configuration was used";
    } catch (const ECleanError& error) {
        EXPECT_EQ(Narrow(error.Message()),
                  "The configuration " + ProgramSibling(".ini").string() +
                      " cannot be used:\nline 4: \"Folders F\" has no \"=\" (an entry is written "
                      "name=value)\nline 5: \"[F\" is a section header without its closing \"]\"");
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CleanRun, AFolderEntryMayEndInABackslash) {
    MakeFile("Vendor\\App\\app.exe");
    // The path ends in one backslash, directly before the line break. The entry must neither lose
    // its meaning through it nor reach the parent folder, and the log repeats it as written.
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nFolders=D\n[D]\n1=C:\\Vendor\\App\\\n");
    EXPECT_THAT(RunAndLog({}),
                ElementsAre("-- EraseFolders: D", "Deleting Folder \"C:\\Vendor\\App\\\""));
    EXPECT_FALSE(fs::exists(C("Vendor\\App")));
    EXPECT_TRUE(fs::exists(C("Vendor")));
}

TEST_F(CleanRun, TheRestartIsLoggedAndAFailureIsShown) {
    // No list is named, so no step writes a header and the restart line is the whole log body.
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nReboot=True\n");
    // Without this answer the fixture would reply No to a Yes/No box.
    answers = {DialogAnswer::Yes};
    EXPECT_THAT(RunAndLog({}), ElementsAre("The Wine prefix was restarted (test)."));
    EXPECT_EQ(dialogs.size(), 1u);

    winepfx::SetRestartHandler([](unsigned) {
        return winepfx::RestartOutcome{false, L"The Wine prefix was not restarted: reasons."};
    });
    // Cleared so that the count below covers the second run alone.
    dialogs.clear();
    answers = {DialogAnswer::Yes};
    EXPECT_THAT(RunAndLog({}), ElementsAre("The Wine prefix was not restarted: reasons."));
    // The first box takes the one queued answer. The second reports the failure and gets the
    // fixture's default reply.
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].icon, DialogIcon::Error);
    EXPECT_EQ(Narrow(dialogs[1].text), "The Wine prefix was not restarted: reasons.");
}

} // namespace
