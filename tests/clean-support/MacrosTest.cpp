// The macro table: the twenty built-ins from the prefix, user macros and
// the one-replacement rule of Apply.
#include "PrefixFixture.h"

#include "support/CleanMacros.h"
#include "support/CorvaneUtils.h"
#include "support/IniFile.h"
#include "support/ShellUtils.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

// Builds macro tables from the fixture's registry and folders and compares names, values and
// expansions with fixed lists. HMacros takes name and value pairs or an IniFile with a [Macros]
// section; Macros() and Values() run in parallel, with the built-ins at 0 to 19 and new user
// macros from 20 on. Apply expands an entry, and Refusal says for the same entry why the expansion
// must not be used. Tests that need a damaged prefix change it before they build the table,
// because the values are worked out then.
class MacrosTest : public PrefixFixture {};

TEST_F(MacrosTest, BuiltInsComeInTheirOrderWithThePrefixsValues) {
    const HMacros macros(Pairs{});
    // The order is part of the behaviour: Apply picks the first macro in table order, and the
    // tests below address values by index, such as 3 for %WINDIR% and 12 for %CORVANEDIR%.
    const std::vector<std::wstring> names = {
        L"%PROGRAMFILESDIR%", L"%COMMONFILESDIR%",   L"%COMMONDOCUMENTS%",
        L"%WINDIR%",          L"%WINSYSDIR%",        L"%MYDOC%",
        L"%COMMONAPPDATA%",   L"%APPDATA%",          L"%DESKTOP%",
        L"%PROGRAMSMENU%",    L"%COMMONPICTURES%",   L"%SENDTO%",
        L"%CORVANEDIR%",      L"%CORVANECOMMONDIR%", L"%LOCALAPPDATA%",
        L"%VIRTUALSTORE%",    L"%VS_PROGRAMFILES%",  L"%VS_COMMONFILES%",
        L"%VS_PROGRAMDATA%",  L"%VS_WINDOWS%"};
    EXPECT_EQ(macros.Macros(), names);
    const std::wstring local = L"C:\\users\\tester\\AppData\\Local";
    // Each value belongs to the name at the same index. %DESKTOP% and %PROGRAMSMENU% are the
    // folders shared by all users, not those of tester, and %VS_COMMONFILES% lies directly below
    // VirtualStore although Common Files itself is inside Program Files.
    const std::vector<std::wstring> values = {
        L"C:\\Program Files",
        L"C:\\Program Files\\Common Files",
        L"C:\\users\\Public\\Documents",
        L"C:\\windows",
        L"C:\\windows\\system32",
        L"C:\\users\\tester\\Documents",
        L"C:\\ProgramData",
        L"C:\\users\\tester\\AppData\\Roaming",
        L"C:\\users\\Public\\Desktop",
        L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs",
        L"C:\\users\\Public\\Pictures",
        L"C:\\users\\tester\\AppData\\Roaming\\Microsoft\\Windows\\SendTo",
        L"C:\\Program Files\\Corvane",
        L"C:\\Program Files\\Common Files\\Corvane",
        local,
        local + L"\\VirtualStore",
        local + L"\\VirtualStore\\Program Files",
        local + L"\\VirtualStore\\Common Files",
        local + L"\\VirtualStore\\ProgramData",
        local + L"\\VirtualStore\\windows"};
    // The sizes must agree before the loop indexes one list by the length of the other.
    ASSERT_EQ(macros.Values().size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(macros.Values()[i], values[i]) << winepfx::WideToUtf8(names[i]);
    }
}

TEST_F(MacrosTest, MissingFoldersAndValuesGiveEmptyMacros) {
    fs::remove_all(C("users/Public/Documents"));
    // The hive still loads but has none of the keys the table looks up, which tests missing values
    // and not a broken file.
    WriteHive("system.reg", "WINE REGISTRY Version 2\n\n[Software\\\\Other] 1\n");
    const HMacros macros(Pairs{});
    EXPECT_EQ(macros.Values()[0], L"");            // no ProgramFilesDir value
    EXPECT_EQ(macros.Values()[2], L"");            // no Common Documents folder
    EXPECT_EQ(macros.Values()[3], L"C:\\windows"); // Wine's default
    // The value is the Program Files folder plus "\Corvane"; with the first part empty, a path
    // without a drive remains.
    EXPECT_EQ(macros.Values()[12], L"\\Corvane");
    EXPECT_EQ(macros.Apply(L"%COMMONDOCUMENTS%\\"), L"\\");
    // What such an entry would delete is no folder at all.
    EXPECT_FALSE(
        DeleteFolderTree(nullptr, macros.Apply(L"%COMMONDOCUMENTS%\\"), FOLDER_TREE_FLAGS));
    EXPECT_TRUE(fs::exists(DriveC() / "windows"));
}

TEST_F(MacrosTest, AShellFolderThePrefixCannotLocateStopsTheTable) {
    // The prefix has no X: drive, so the desktop the registry names cannot be located.
    WriteHive("system.reg",
              "WINE REGISTRY Version "
              "2\n\n[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell "
              "Folders] 1\n\"Common Desktop\"=\"X:\\\\Desktop\"\n");
    try {
        HMacros macros(Pairs{});
        FAIL() << "built a table with an unlocatable desktop";
    } catch (const ECleanError& error) {
        // rfind with position 0 tests for a beginning only; the error detail after the colon is
        // left open.
        EXPECT_EQ(error.Message().rfind(L"SHGetSpecialFolderLocation error: ", 0), 0u);
    }
    // A folder number that is not known ends in the same kind of exception, not in an empty path.
    EXPECT_THROW(GetShellFolder(12345), ECleanError);
}

TEST_F(MacrosTest, ApplyReplacesTheFirstMacroOfTheTableOnce) {
    const HMacros macros(Pairs{});
    struct Case {
        const wchar_t* entry;
        const wchar_t* expanded;
    };
    // Case does not matter, and a single occurrence is replaced. In the third row %WINDIR% is
    // expanded although %AppData% stands before it in the text, because WINDIR is at 3 in the
    // table and APPDATA at 7. In the fourth row the second %WINDIR% stays as it is.
    const Case cases[] = {
        {L"%mydoc%\\Corvane", L"C:\\users\\tester\\Documents\\Corvane"},
        {L"%MYDOC%\\Corvane", L"C:\\users\\tester\\Documents\\Corvane"},
        {L"%AppData%\\x;%WINDIR%\\y", L"%AppData%\\x;C:\\windows\\y"},
        {L"%WINDIR%\\a\\%WINDIR%\\b", L"C:\\windows\\a\\%WINDIR%\\b"},
        {L"%NOTAMACRO%\\x", L"%NOTAMACRO%\\x"},
        {L"no macro", L"no macro"},
        {L"", L""},
        {L"%winsysdir%", L"C:\\windows\\system32"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(macros.Apply(c.entry), c.expanded) << winepfx::WideToUtf8(c.entry);
    }
}

TEST_F(MacrosTest, UserMacrosFollowTheTableInOrder) {
    // Each value is expanded once against the table as it stands when its pair is added. For Data
    // that replaces %AppData%; %Later% stays as text. Names are stored in capitals between percent
    // signs.
    const HMacros macros(Pairs{{L"Data", L"%AppData%\\Corvane\\%Later%"},
                               {L"Later", L"late"},
                               {L"windir", L"%WINDIR%\\Sub"},
                               {L"ProgramFilesDir", L"D:\\Apps"}});
    // Four pairs add two entries: windir and ProgramFilesDir match built-ins and replace their
    // values in place.
    ASSERT_EQ(macros.Macros().size(), 22u);
    EXPECT_EQ(macros.Macros()[20], L"%DATA%");
    EXPECT_EQ(macros.Values()[20], L"C:\\users\\tester\\AppData\\Roaming\\Corvane\\%Later%");
    EXPECT_EQ(macros.Macros()[21], L"%LATER%");
    EXPECT_EQ(macros.Values()[3], L"C:\\windows\\Sub"); // redefined in place from its old value
    EXPECT_EQ(macros.Values()[0], L"D:\\Apps");
    EXPECT_EQ(macros.Values()[12], L"C:\\Program Files\\Corvane"); // expanded earlier, unchanged
    // The result of a replacement is not expanded again: %Later% stays although LATER is in the
    // table by now.
    EXPECT_EQ(macros.Apply(L"%data%\\x"),
              L"C:\\users\\tester\\AppData\\Roaming\\Corvane\\%Later%\\x");
}

TEST_F(MacrosTest, TheTableReadsTheMacrosSectionOfTheConfiguration) {
    const IniFile ini =
        IniFile::FromText("[Config]\r\nCaption=x\r\n[Macros]\r\nSeq=%CorvaneDir%\\Sequin\r\n");
    // Only [Macros] adds to the table, so Caption from [Config] is not counted: 20 built-ins and
    // Seq make 21.
    const HMacros macros(ini);
    ASSERT_EQ(macros.Macros().size(), 21u);
    EXPECT_EQ(macros.Apply(L"%SEQ%\\bin"), L"C:\\Program Files\\Corvane\\Sequin\\bin");
    // A configuration without the section is no error and leaves the built-ins alone.
    const HMacros none(IniFile::FromText("[Config]\r\nCaption=x\r\n"));
    EXPECT_EQ(none.Macros().size(), 20u);
}

// An entry whose macro expands to nothing names the folder or key above
// the one meant ("C:\Program Files\%VENDOR%" with VENDOR empty is all of
// C:\Program Files): it is refused, also through a macro made from an empty
// one, and so is a value that leaves a separator doubled or trailing.
TEST_F(MacrosTest, AnEntryWhoseMacroExpandsToNothingIsRefused) {
    // The order matters: VENDOR has to be in the table before APPDIR uses it. APPDIR then holds
    // "C:\Program Files\", which is not empty, so the table must also remember that an empty macro
    // went into it.
    const HMacros macros(Pairs{{L"VENDOR", L""},
                               {L"APPKEY", L"  "},
                               {L"APPDIR", L"C:\\Program Files\\%VENDOR%"},
                               {L"BASE", L"C:\\Vendor\\"},
                               {L"SUB", L"\\App"},
                               {L"NAME", L"Acme"},
                               {L"ProgramFilesDir", L""}});
    struct Case {
        const wchar_t* entry;
        const wchar_t* refusal; // nullptr: expanded and used
    };
    // Separators are judged at the joints. BASE followed by "\App" gives "C:\Vendor\\App" and is
    // refused, while "C:\Vendor%SUB%" gives "C:\Vendor\App" and passes. The refusal names the
    // macro in capitals however the entry spells it.
    const Case cases[] = {
        {L"C:\\Program Files\\%VENDOR%", L"macro %VENDOR% is empty"},
        {L"C:\\Program Files\\%vendor%\\", L"macro %VENDOR% is empty"},
        {L"%VENDOR%\\Sub", L"macro %VENDOR% is empty"},
        {L"Software\\%APPKEY%", L"macro %APPKEY% is empty"}, // blanks are nothing
        {L"%VENDOR%", L"macro %VENDOR% is empty"},
        {L"%APPDIR%", L"macro %VENDOR% is empty"}, // its value was made from VENDOR
        {L"%PROGRAMFILESDIR%\\Vendor", L"macro %PROGRAMFILESDIR% is empty"},
        {L"%BASE%\\App",
         L"macro %BASE% leaves a separator doubled (its value is \"C:\\Vendor\\\")"},
        {L"C:\\Vendor\\%SUB%", L"macro %SUB% leaves a separator doubled (its value is \"\\App\")"},
        {L"%BASE%", L"macro %BASE% leaves a separator trailing (its value is \"C:\\Vendor\\\")"},
        {L"C:\\Program Files\\%NAME%", nullptr},
        {L"C:\\Vendor%SUB%", nullptr},
        {L"%WINDIR%\\Vendor", nullptr},
        {L"%NOTAMACRO%\\x", nullptr},
        {L"C:\\Program Files\\Vendor", nullptr},
        // Apply expands WINDIR only: the %VENDOR% text stays and names no
        // folder above the one meant.
        {L"%WINDIR%\\%VENDOR%", nullptr},
    };
    for (const auto& c : cases) {
        const auto refusal = macros.Refusal(c.entry);
        if (c.refusal == nullptr) {
            EXPECT_FALSE(refusal) << winepfx::WideToUtf8(c.entry) << ": "
                                  << winepfx::WideToUtf8(refusal.value_or(L""));
        } else {
            // "(none)" equals no expected text, so a missing refusal fails with a readable
            // message.
            EXPECT_EQ(refusal.value_or(L"(none)"), c.refusal) << winepfx::WideToUtf8(c.entry);
        }
    }
}

TEST_F(MacrosTest, SystemFolderAndRestartCalls) {
    EXPECT_TRUE(IsWinNT());
    EXPECT_EQ(GetWindowsDir(), L"C:\\windows");
    EXPECT_EQ(GetSystemDir(), L"C:\\windows\\system32");
    EXPECT_EQ(GetProgramFilesDir(), L"C:\\Program Files");
    // The fixture records the request instead of sending it; the comparison proves exactly one,
    // with its flag unchanged.
    ShutdownWindows(EWX_REBOOT);
    EXPECT_EQ(RestartRequests(), std::vector<unsigned>{EWX_REBOOT});
}

} // namespace
