// The whole-configuration check on configurations a user writes by hand:
// each broken one with the problems it must list (line, kind, what to
// write instead), and sound ones that must list nothing.
#include "engine/ConfigCheck.h"

#include "platform/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using ::testing::HasSubstr;

namespace {

// The order matters to the expected texts. A problem lists the macros in this order, and of two
// macros in one text the one named earlier here is the one expanded: in %VENDOR%\%PROGRAMFILESDIR%
// that is %PROGRAMFILESDIR%, though it stands second.
const std::vector<std::wstring> TEST_MACROS = {L"%PROGRAMFILESDIR%", L"%WINDIR%", L"%AppData%",
                                               L"%VENDOR%"};

// Parses the text in memory and checks it as a run would meet it, with Ligth and Strong as the
// section names when [Config] sets none. The file name is fixed because each problem carries it
// and the tests compare it. aShiftInUse decides whether a missing default Shift section counts as
// a problem.
std::vector<ConfigProblem> Check(const std::string& aText, bool aShiftInUse = false) {
    const IniFile ini = IniFile::FromText(aText);
    ConfigCheckRequest request;
    request.file = L"/home/u/.config/clean/clean.ini";
    request.mode = ini.ReadString(L"Config", L"Mode", L"Ligth");
    request.modeShift = ini.ReadString(L"Config", L"ModeSHIFT", L"Strong");
    request.shiftInUse = aShiftInUse;
    request.macros = TEST_MACROS;
    return CheckConfiguration(ini, request);
}

// One expected problem. Lines count from 1, and 0 with an empty text marks a problem that belongs
// to no line, such as a key that is not set. The text must match whole, while a part is enough for
// what the problem says.
struct Expected {
    ConfigProblem::Kind kind;
    std::size_t line;
    const char* text; // the line as the problem quotes it
    const char* what; // a part of what the problem says
};

constexpr auto PROBLEM = ConfigProblem::Kind::Problem;
constexpr auto NOTE = ConfigProblem::Kind::Note;

// One row of the table below. shiftInUse comes last and has a default, so a row gives it only
// where Shift matters.
struct Case {
    const char* name;
    std::string config;
    std::vector<Expected> expected;
    bool shiftInUse = false;
};

const std::string HEAD = "[Config]\nCaption=X\n"; // lines 1 and 2

// Each row must yield exactly its listed problems, in that order. What a row leaves out is tested
// too: C:\100% sure% holds no macro, since a blank stands between the percent signs, and %VENDOR%
// and %WINDIR% in separate fields of a registry value are not two macros in one text.
TEST(ConfigCheck, ListsEveryProblemOfABrokenConfiguration) {
    const Case cases[] = {
        {"mode section misspelt",
         HEAD + "Mode=Light\n[Ligth]\nFolders=F\n[F]\n1=C:\\Vendor\n",
         {{PROBLEM, 3, "Mode=Light",
           "there is no section [Light], so a run with this mode would delete nothing. Did you "
           "mean [Ligth]?"}}},
        {"no mode section at all",
         HEAD + "[F]\n1=C:\\Vendor\n",
         {{PROBLEM, 0, "", "Mode is not set in [Config], so clean uses the section [Ligth]"}}},
        {"shift section named but missing",
         HEAD + "ModeSHIFT=Stong\n[Ligth]\n[Strong]\n",
         {{PROBLEM, 3, "ModeSHIFT=Stong",
           "there is no section [Stong], so a run with this mode would delete nothing. Did you "
           "mean [Strong]?"}}},
        {"default shift section missing while Shift is held",
         HEAD + "[Ligth]\n",
         {{PROBLEM, 0, "", "ModeSHIFT is not set in [Config], so clean uses the section [Strong]"}},
         true},
        {"unknown key of a mode section",
         HEAD + "[Ligth]\nFolder=F\nRegKey=K\n[F]\n1=C:\\V\n[K]\n1=HKCU,Software\\V\n",
         {{PROBLEM, 4, "Folder=F", "\"Folder\" is no key of a mode section: did you mean Folders?"},
          {PROBLEM, 5, "RegKey=K", "did you mean RegKeys?"}}},
        {"missing, empty and unnamed sections",
         HEAD + "[Ligth]\nFiles=A, Gone,\n[A]\n; only a comment\n=no name\n",
         {{PROBLEM, 4, "Files=A, Gone,", "there is no section [Gone]."},
          {PROBLEM, 4, "Files=A, Gone,", "the list names an empty section"},
          {PROBLEM, 5, "[A]", "the section [A], which Files names, holds no entries"}}},
        {"duplicate names as the reader compares them",
         HEAD + "[Ligth]\nFiles=F\n[F]\n1=C:\\a\n 1 =C:\\b\nentry=C:\\c\nENTRY=C:\\d\n",
         {{PROBLEM, 7, "1 =C:\\b", "the name \"1\" is used on line 6 of [F] already"},
          {PROBLEM, 9, "ENTRY=C:\\d", "the name \"ENTRY\" is used on line 8 of [F] already"}}},
        {"a section opened twice",
         HEAD + "[Ligth]\nFiles=F\n[F]\n1=C:\\a\n[f]\n2=C:\\b\n",
         {{PROBLEM, 7, "[f]", "the section [f] begins on line 5 already"}}},
        {"registry roots",
         HEAD + "[Ligth]\nRegKeys=K\n[K]\n1=HKEY_LOCAL_MACHIN,Software\\V\n2=HKLM,Software\\V\n"
                "3=hkcu,Software\\V\n4=HKEY_CURRENT_CONFIG,Software\\V\n5=Nonsense,Software\n",
         {{PROBLEM, 6, "1=HKEY_LOCAL_MACHIN,Software\\V",
           "\"HKEY_LOCAL_MACHIN\" is no root key: did you mean HKEY_LOCAL_MACHINE?"},
          {NOTE, 7, "2=HKLM,Software\\V", "HKLM is understood as HKEY_LOCAL_MACHINE"},
          {NOTE, 8, "3=hkcu,Software\\V", "hkcu is understood as HKEY_CURRENT_USER"},
          {PROBLEM, 9, "4=HKEY_CURRENT_CONFIG,Software\\V",
           "Wine keeps it as HKEY_LOCAL_MACHINE,System\\CurrentControlSet\\Hardware "
           "Profiles\\Current"},
          {PROBLEM, 10, "5=Nonsense,Software",
           "\"Nonsense\" is no root key. The roots are HKEY_CLASSES_ROOT"}}},
        {"too few fields",
         HEAD + "[Ligth]\nRegKeys=K\nRegValues=V\n[K]\n1=HKEY_CURRENT_USER\\Software\\V\n"
                "[V]\n1=HKEY_CURRENT_USER,Software\\V\n",
         {{PROBLEM, 7, "1=HKEY_CURRENT_USER\\Software\\V",
           "the root and the key, separated by a comma: HKEY_CURRENT_USER,Software\\Vendor"},
          {PROBLEM, 9, "1=HKEY_CURRENT_USER,Software\\V", "separated by commas"}}},
        {"unknown macros, in entries and in [Macros]",
         HEAD + "[Macros]\nAPPDIR=%ProgramFiles%\\V\n[Ligth]\nFolders=F\nRegValues=V\n"
                "[F]\n1=%ProgramFiles%\\Vendor\n2=%programfilesdir%\\Vendor\n3=C:\\100% sure%\n"
                "[V]\n1=HKCU,Software\\%VENDR%,%Nme%\n",
         {{PROBLEM, 4, "APPDIR=%ProgramFiles%\\V", "%ProgramFiles% is no macro clean knows"},
          {PROBLEM, 9, "1=%ProgramFiles%\\Vendor",
           "%ProgramFiles% is no macro clean knows, so it would stay in the path as written. Did "
           "you mean %PROGRAMFILESDIR%? The macros are %PROGRAMFILESDIR%, %WINDIR%, %AppData%, "
           "%VENDOR%"},
          {NOTE, 13, "1=HKCU,Software\\%VENDR%,%Nme%", "HKCU is understood"},
          {PROBLEM, 13, "1=HKCU,Software\\%VENDR%,%Nme%", "Did you mean %VENDOR%?"},
          {PROBLEM, 13, "1=HKCU,Software\\%VENDR%,%Nme%", "%Nme% is no macro clean knows"}}},
        {"two macros in one text, of which clean expands only one",
         HEAD + "[Macros]\nVENDORDIR=%PROGRAMFILESDIR%\\%VENDOR%\n[Ligth]\nFolders=F\n"
                "RegValues=V\n[F]\n1=%VENDOR%\\%PROGRAMFILESDIR%\n2=%AppData%\\%appdata%\n"
                "[V]\n1=HKEY_CURRENT_USER,Software\\%VENDOR%,%WINDIR%\n",
         {{PROBLEM, 4, "VENDORDIR=%PROGRAMFILESDIR%\\%VENDOR%",
           "clean expands one macro in a text, here %PROGRAMFILESDIR%, so %VENDOR% would stay"},
          {PROBLEM, 9, "1=%VENDOR%\\%PROGRAMFILESDIR%",
           "here %PROGRAMFILESDIR%, so %VENDOR% would stay in the path as written"},
          {PROBLEM, 10, "2=%AppData%\\%appdata%", "here %AppData%, so %appdata% would stay"}}},
        {"comments after values",
         HEAD + "LogFile=run.log ; the log\n[Ligth]\nFolders=F\n[F]\n1=C:\\Vendor ; the app\n"
                "2=C:\\Ven;dor\n",
         {{PROBLEM, 3, "LogFile=run.log ; the log",
           "\"; the log\" is no comment here: clean keeps it as part of the value"},
          {PROBLEM, 7, "1=C:\\Vendor ; the app",
           "clean keeps it as part of the value, which becomes \"C:\\Vendor ; the app\". Put the "
           "comment on a line of its own that starts with \";\"."}}},
        {"a comment after the mode",
         HEAD + "Mode=Ligth ; the light one\n[Ligth]\n",
         {{PROBLEM, 3, "Mode=Ligth ; the light one", "\"; the light one\" is no comment here"},
          {PROBLEM, 3, "Mode=Ligth ; the light one",
           "there is no section [Ligth ; the light one]"}}},
        {"one section for both modes",
         HEAD + "Mode=Ligth\nModeSHIFT=ligth\n[Ligth]\nFolder=F\n",
         {{PROBLEM, 6, "Folder=F",
           "\"Folder\" is no key of a mode section: did you mean Folders?"}},
         true},
        {"problems of both modes' sections",
         HEAD + "[Ligth]\nFiles=F\n[Strong]\nFiles=F, G\n[F]\n1=C:\\%X%\n",
         {{PROBLEM, 6, "Files=F, G", "there is no section [G]."},
          {PROBLEM, 8, "1=C:\\%X%", "%X% is no macro"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ConfigProblem> problems = Check(c.config, c.shiftInUse);
        // The loop below reads both lists with one index, so a different count must stop here.
        // ASSERT ends the whole test, and the rows after the failing one are then not checked.
        ASSERT_EQ(problems.size(), c.expected.size());
        for (std::size_t i = 0; i < problems.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(problems[i].kind, c.expected[i].kind);
            EXPECT_EQ(problems[i].line, c.expected[i].line);
            EXPECT_EQ(winepfx::WideToUtf8(problems[i].text), c.expected[i].text);
            EXPECT_THAT(winepfx::WideToUtf8(problems[i].what), HasSubstr(c.expected[i].what));
            EXPECT_EQ(problems[i].file, L"/home/u/.config/clean/clean.ini");
        }
        // Works out from the row whether a real problem is expected, since notes alone must not
        // count. Every row holds at least one problem, so the case of notes alone is left to the
        // formatting test below.
        EXPECT_EQ(HasProblems(problems),
                  std::any_of(c.expected.begin(), c.expected.end(),
                              [](const Expected& e) { return e.kind == PROBLEM; }));
    }
}

TEST(ConfigCheck, SoundConfigurationsListNothing) {
    // These guard against false alarms: each text comes close to something the table above
    // reports, such as a percent sign, a semicolon in a value or a section with no entries, and
    // must still list nothing.
    const std::string sound[] = {
        // Every step, names in any letter case, blanks around the commas,
        // a section named by two steps, comment lines of their own.
        HEAD + "Mode=ligth\n; a comment\n[LIGTH]\nfolders=A , B\nFiles=B\nFileMasks=M\n"
               "RegKeys=K\nRegValues=V\nComServers=C\nReboot=True\n[A]\n1=%WINDIR%\\Vendor\n"
               "[b]\n1=%appdata%\\Vendor\\x.ini\n[M]\n1=C:\\Temp\\*.tmp\n"
               "[K]\n1=HKEY_CURRENT_USER , Software\\Vendor\n"
               "[V]\n1=HKEY_LOCAL_MACHINE,Software\\Vendor,Path\n[C]\n1=Vendor.Document\n",
        // An empty mode section deletes nothing, as written; sections no
        // step names are not read; a percent sign alone is no macro.
        HEAD + "[Ligth]\n[Unused]\n1=%Nothing%\n",
        HEAD + "[Ligth]\nFiles=F\n[F]\n1=C:\\50% off\\x\n2=C:\\a;b\n",
        // The same value of a key in Config and a text shown to the user
        // with a semicolon in it.
        "[Config]\nCaption=Remove it ; now\nConfirmMsg=Sure ; really?\n[Ligth]\n",
    };
    for (const std::string& config : sound) {
        const std::vector<ConfigProblem> problems = Check(config);
        // The streamed message is evaluated only when the expectation fails, which means problems
        // is not empty, so problems[0] is valid there.
        EXPECT_TRUE(problems.empty()) << config << "\n"
                                      << winepfx::WideToUtf8(FormatProblem(problems[0]));
    }
    // Shift held with a Strong section, or without one while never held.
    EXPECT_TRUE(Check(HEAD + "[Ligth]\n[Strong]\n", true).empty());
    // The table above has this same text with Shift held, where the missing [Strong] is a problem.
    // Here only the flag differs, and nothing may be listed.
    EXPECT_TRUE(Check(HEAD + "[Ligth]\n", false).empty());
}

TEST(ConfigCheck, LinesAreCountedAsTheFileHasThem) {
    // CR LF, a lone CR and blank lines each count; the line is quoted
    // without the blanks around it.
    const auto problems = Check("[Config]\r\nCaption=X\r\n\r\n[Ligth]\rFolders=G\r\n"
                                "; comment\r\n   Files=H   \r\n");
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].line, 5u);
    EXPECT_EQ(problems[1].line, 7u);
    EXPECT_EQ(problems[1].text, L"Files=H");
    EXPECT_EQ(FormatProblem(problems[1]), L"/home/u/.config/clean/clean.ini, line 7: "
                                          L"\"Files=H\": there is no section [H].");
}

TEST(ConfigCheck, FormatsProblemsAndNotesOnOneLine) {
    ConfigProblem note{ConfigProblem::Kind::Note, L"c.ini", 3, L"1=HKLM,X", L"HKLM is understood."};
    EXPECT_EQ(FormatProblem(note), L"NOTE: c.ini, line 3: \"1=HKLM,X\": HKLM is understood.");
    ConfigProblem unlined{ConfigProblem::Kind::Problem, L"c.ini", 0, L"", L"Mode is not set."};
    EXPECT_EQ(FormatProblem(unlined), L"c.ini: Mode is not set.");
    // A note tells the user how an entry is understood and does not make the configuration broken;
    // one real problem in the list does.
    EXPECT_FALSE(HasProblems({note}));
    EXPECT_TRUE(HasProblems({note, unlined}));
}

TEST(ConfigCheck, NearestNameOnlyForLikelyTypingMistakes) {
    const std::vector<std::wstring> keys = {L"Folders", L"Files", L"FileMasks", L"RegKeys"};
    EXPECT_EQ(NearestName(L"Folder", keys), L"Folders");
    EXPECT_EQ(NearestName(L"FILEMASK", keys), L"FileMasks");
    // Two letters have changed places here, which must still count as a likely slip in a word of
    // this length.
    EXPECT_EQ(NearestName(L"Regkyes", keys), L"RegKeys");
    EXPECT_EQ(NearestName(L"Directories", keys), L"");
    // Letter case is ignored, so "files" equals "Files" and there is nothing to suggest.
    EXPECT_EQ(NearestName(L"files", keys), L""); // no mistake at all
    // A short word: one letter, never all of it.
    EXPECT_EQ(NearestName(L"Aps", {L"Apps", L"F"}), L"Apps");
    // One changed letter would do, but it is the whole word, so any one-letter name would
    // otherwise be offered for any other.
    EXPECT_EQ(NearestName(L"G", {L"F"}), L"");
    // From "Lite" to "Light" takes three single-letter edits (t to g, e to h, add t), too many for
    // a word of four letters.
    EXPECT_EQ(NearestName(L"Lite", {L"Light"}), L"");
}

} // namespace
