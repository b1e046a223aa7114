// A run as its user sees it: the preview tells exactly the real run's
// lines, the configuration is read in the encodings Windows editors save,
// a missing prefix is named before anything runs, and the current user's
// key under HKEY_USERS is the user's hive.
#include "EngineFixture.h"

#include "support/RegistryEx.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class CleanRun : public EngineFixture {
protected:
    std::vector<std::string> RunAndLog(std::vector<std::wstring> arguments) {
        arguments.push_back(L"/LOG");
        SetArguments(arguments);
        ::testing::internal::CaptureStdout();
        {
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
    WriteConfig(
        "[Config]\nCaption=X\n[Ligth]\nFolders=D\nFiles=F\nFileMasks=M\nRegKeys=K\n"
        "RegValues=V\n"
        "[D]\n1=C:\\Vendor\\App\n2=C:\\Vendor\\App\\lang\n"
        "[F]\n1=C:\\Vendor\\App\\app.exe\n2=C:\\Temp\\a.vtmp\n3=C:\\Vendor\\keep.txt\n"
        "[M]\n1=C:\\Temp\\*.vtmp\n"
        "[K]\n1=HKEY_CURRENT_USER,Software\\Vendor\n2=HKEY_CURRENT_USER,Software\\Vendor\\App\n"
        "[V]\n1=HKEY_CURRENT_USER,Software\\Vendor\\App,Size\n"
        "2=HKEY_CURRENT_USER,Software\\Keep,Kept\n3=HKEY_CURRENT_USER,Software\\Keep,Kept\n");
    const auto before = Snapshot();
    const std::vector<std::string> preview = RunAndLog({L"/PREVIEW"});
    EXPECT_EQ(Snapshot(), before);
    const std::vector<std::string> real = RunAndLog({});
    EXPECT_EQ(preview, real);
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
    const std::vector<std::string> preview = RunAndLog({L"/PREVIEW"});
    EXPECT_TRUE(fs::is_symlink(C("Vendor\\Projects")));
    EXPECT_EQ(preview, RunAndLog({}));
    EXPECT_EQ(ReadText(Home() / "Projects" / "design.dst"), "precious");
}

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
        MakeFile("Vendor\\a.txt");
        WriteConfig(Utf16("[Config]\r\nCaption=Wide\r\n[Ligth]\r\nFolders=D\r\n[D]\r\n"
                          "1=C:\\Vendor\r\n",
                          bigEndian));
        {
            HClean clean;
            EXPECT_EQ(Narrow(clean.IniFile().ReadString(L"Config", L"Caption", L"")), "Wide");
            clean.Execute();
        }
        EXPECT_FALSE(fs::exists(C("Vendor"))) << bigEndian;
    }
}

TEST_F(CleanRun, AConfigurationErrorNamesThePlainFileThatWasRead) {
    WriteConfig("[Config]\nMode=X\n");
    try {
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
                    "RegKey \"80000003\\S-1-5-21-0-0-0-1000\" REFUSED: a root key is "
                    "never deleted.",
                    "RegKey \"80000003\\S-1-5-21-0-0-0-1001\\Software\" NOT FOUND.",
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
