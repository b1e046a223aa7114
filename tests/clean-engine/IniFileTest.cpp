// The configuration reader follows the profile-file rules the engine relies on.
#include "support/IniFile.h"

#include "scratch/ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// One text for several tests. It mixes CR LF and LF, repeats a key within a section in another
// case, repeats the Config section itself, and holds an entry before the first header. The
// expected values below depend on this order, because the first match counts both for sections and
// for keys.
const char* const TEST_SAMPLE = "; leading comment\r\n"
                                "orphan=before any section\r\n"
                                "[Config]\r\n"
                                "  Caption  =   My Tool   \r\n"
                                "Empty=\r\n"
                                "Quoted=\"  spaced  \"\r\n"
                                "Single='x'\r\n"
                                "HalfQuote=\"open\r\n"
                                "Inner=a\"b\"c\r\n"
                                "Eq=a=b=c\r\n"
                                "caption=second caption\r\n"
                                "; Caption=commented\r\n"
                                "NoEquals\r\n"
                                "Dec=42\n"
                                "Neg=-17\n"
                                "Hex=0x1F\n"
                                "HexUpper=0XfF\n"
                                "HexAll=0xFFFFFFFF\n"
                                "Bad=12abc\n"
                                "Dollar=$10\n"
                                "Big=2147483648\n"
                                "Min=-2147483648\n"
                                "Blank= \n"
                                "[ Entries ]\n"
                                "B=second\n"
                                "a=first\n"
                                "b=repeated\n"
                                "[config]\n"
                                "Caption=from the second Config section\n"
                                "Other=only here\n";

TEST(IniFile, ReadsStringsWithTheProfileRules) {
    // Caption shows the rules together: the spaces around name and value are dropped, which leaves
    // My Tool, and the later line caption=second caption is ignored because the name was already
    // found.
    const IniFile ini = IniFile::FromText(TEST_SAMPLE);
    // The default is a text that occurs nowhere in the sample, so an empty result can be told from
    // a missing key. Quotes are removed only as a matching pair: the spaces inside "  spaced  "
    // survive, while the single quote mark of HalfQuote stays. A value starts after the first
    // equals sign, so Eq gives a=b=c.
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* expected;
    } cases[] = {
        {L"Config", L"Caption", L"My Tool"},
        {L"CONFIG", L"CAPTION", L"My Tool"}, // names without regard to case
        {L"Config", L"Empty", L""},          // present but empty: not the default
        {L"Config", L"Quoted", L"  spaced  "},
        {L"Config", L"Single", L"x"},
        {L"Config", L"HalfQuote", L"\"open"},
        {L"Config", L"Inner", L"a\"b\"c"},
        {L"Config", L"Eq", L"a=b=c"},
        {L"Config", L"NoEquals", L""},
        {L"Config", L"Blank", L""},
        {L"Config", L"Other", L"<default>"}, // only the first [Config] counts
        {L"Config", L"orphan", L"<default>"},
        {L"Entries", L"A", L"first"},
        {L"Entries", L"b", L"second"},
        {L"Missing", L"Caption", L"<default>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, L"<default>"), c.expected)
            << "[" << std::filesystem::path(c.section).string() << "] "
            << std::filesystem::path(c.key).string();
}

TEST(IniFile, ReadsIntegersAsDecimalOrHex) {
    const IniFile ini = IniFile::FromText(TEST_SAMPLE);
    // The default 7 stands for every text that is no number. Hexadecimal may use all 32 bits, so
    // 0xFFFFFFFF becomes -1, while a decimal must fit the signed range: 2147483648 is one too many
    // and gives 7, and -2147483648 just fits. Trailing letters, a dollar prefix and an empty value
    // give the default too.
    struct Case {
        const wchar_t* key;
        std::int32_t expected;
    } cases[] = {
        {L"Dec", 42},        {L"Neg", -17}, {L"Hex", 31},   {L"HexUpper", 255},
        {L"HexAll", -1},     {L"Bad", 7},   {L"Dollar", 7}, {L"Big", 7},
        {L"Min", INT32_MIN}, {L"Empty", 7}, {L"Absent", 7}, {L"Caption", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadInteger(L"Config", c.key, 7), c.expected)
            << std::filesystem::path(c.key).string();
}

TEST(IniFile, ListsKeysInFileOrderAndRepeatsTheFirstValue) {
    const IniFile ini = IniFile::FromText(TEST_SAMPLE);
    using Lines = std::vector<std::pair<std::wstring, std::wstring>>;
    // The list has one item for each line, in file order and with the spelling of the file. The
    // third item still carries second and not repeated, because each value is the one a lookup by
    // that name would find, and b finds B first.
    EXPECT_EQ(ini.ReadSectionValues(L"entries"),
              (Lines{{L"B", L"second"}, {L"a", L"first"}, {L"b", L"second"}}));
    EXPECT_TRUE(ini.ReadSection(L"nowhere").empty());
    EXPECT_TRUE(ini.SectionExists(L"ENTRIES"));
    EXPECT_FALSE(ini.SectionExists(L"Macros"));
    // A key with an empty value exists, which is the difference from a key that is absent.
    EXPECT_TRUE(ini.ValueExists(L"Config", L"empty"));
    EXPECT_FALSE(ini.ValueExists(L"Config", L"Commented"));
}

TEST(IniFile, CutsLongValuesAt2047Characters) {
    const std::string longValue(3000, 'v');
    // The quoted value is 3002 characters long with its quotes. It has to give 2047 letters like
    // the plain one, so the quotes must come off before the cut. Cutting first would lose the
    // closing quote and leave the opening one in the result.
    const IniFile ini = IniFile::FromText("[S]\nK=" + longValue + "\nQ=\"" + longValue + "\"\n");
    EXPECT_EQ(ini.ReadString(L"S", L"K", L""), std::wstring(2047, L'v'));
    EXPECT_EQ(ini.ReadString(L"S", L"Q", L""), std::wstring(2047, L'v'));
}

TEST(IniFile, DecodesUtf8AndFallsBackToTheAnsiPage) {
    // The first three bytes are the UTF-8 mark. They must be dropped, or the header would not
    // start with its bracket and section S would not be found. C3 BC and C3 9F then decode to one
    // character each.
    const IniFile utf8 = IniFile::FromText("\xEF\xBB\xBF[S]\nK=C:\\Gr\xC3\xBC\xC3\x9F\n");
    EXPECT_EQ(utf8.ReadString(L"S", L"K", L""), L"C:\\Gr\u00FC\u00DF");
    // FC cannot occur in UTF-8, so the text is read in the ANSI page, where FC and DF are one
    // character each and 80 is the euro sign, as in Windows-1252.
    const IniFile ansi = IniFile::FromText("[S]\nK=Gr\xFC\xDF \x80\n");
    EXPECT_EQ(ansi.ReadString(L"S", L"K", L""), L"Gr\u00FC\u00DF \u20AC");
}

TEST(IniFile, FollowsTheFileOnDisk) {
    ScratchFolder scratch("clean-ini-test");
    ASSERT_TRUE(scratch.Ok()) << scratch.Error();
    const std::filesystem::path dir = scratch.Path();
    const auto path = dir / "tool.ini";
    // The same reader is used to the end of the test. It is created before the file exists, which
    // must not be an error, and each later read has to reflect the file as it is then.
    const IniFile ini(path);
    EXPECT_EQ(ini.ReadString(L"Config", L"Caption", L"none"), L"none"); // missing file

    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the next read.
    std::ofstream(path) << "[Config]\nCaption=First\n";
    EXPECT_EQ(ini.ReadString(L"Config", L"Caption", L"none"), L"First");

    // The different length lets the change be noticed even if both writes get the same
    // modification time.
    std::ofstream(path) << "[Config]\nCaption=Changed text\n"; // other size
    EXPECT_EQ(ini.ReadString(L"Config", L"Caption", L"none"), L"Changed text");

    std::filesystem::remove(path);
    // With the file gone the default returns; the values read earlier must not linger.
    EXPECT_EQ(ini.ReadString(L"Config", L"Caption", L"none"), L"none");
}

} // namespace

namespace {

TEST(IniFile, NotesLinesWithoutEqualsAndHeadersWithoutTheirBracket) {
    // CR LF, LF and a lone CR each end one line; comments, blank lines and
    // text before the first section are no problems.
    const IniFile ini = IniFile::FromText("stray text before any section\r\n"
                                          "[Config]\r\n"
                                          "Caption=X\r\n"
                                          "; a comment without equals\r\n"
                                          "\r\n"
                                          "Folders F\n"
                                          "[Ligth\r"
                                          "Files=G\n"
                                          "[Next]\n"
                                          "  just words  \n");
    const auto& problems = ini.Problems();
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].line, 6u);
    EXPECT_EQ(problems[0].kind, IniFile::ProblemKind::MissingEquals);
    EXPECT_EQ(problems[0].text, L"Folders F");
    EXPECT_EQ(problems[1].line, 7u);
    EXPECT_EQ(problems[1].kind, IniFile::ProblemKind::UnclosedHeader);
    EXPECT_EQ(problems[1].text, L"[Ligth");
    EXPECT_EQ(problems[2].line, 10u);
    // The text is reported without the spaces around it in the file.
    EXPECT_EQ(problems[2].text, L"just words");
    // The reading rules themselves are unchanged: the header without its
    // bracket is read as an entry of the section before it.
    EXPECT_EQ(ini.ReadString(L"Config", L"Files", L"-"), L"G");
    // A well-formed text gives an empty list, so a caller can take any item in it as a reason to
    // refuse the file.
    EXPECT_TRUE(IniFile::FromText("[A]\nx=1\n; note\n").Problems().empty());
}

} // namespace
