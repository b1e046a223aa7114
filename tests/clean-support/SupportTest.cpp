// The splitter, the switch test, the program's own path and the whole-file
// compression.
#include "PrefixFixture.h"

#include "support/FileUtils.h"
#include "support/IniFile.h"
#include "support/Params.h"
#include "platform/ProgramInfo.h"
#include "support/StrParser.h"
#include "platform/Text.h"
#include "support/Zip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>

namespace fs = std::filesystem;

namespace {

struct SplitCase {
    std::wstring text;
    wchar_t separator;
    std::vector<std::wstring> fields;
};

TEST(HStrParser, SplitsTrimsAndKeepsEmptyFields) {
    // Each text gives one field more than it has separators: an empty text gives one empty field,
    // and a comma at the end adds an empty last one. Trimming takes control characters such as
    // \x01 as well as blanks, tabs and line ends. A separator other than the one asked for is
    // ordinary text.
    const std::vector<SplitCase> cases = {
        {L"Alpha,Beta", L',', {L"Alpha", L"Beta"}},
        {L"  Alpha , \tBeta ,", L',', {L"Alpha", L"Beta", L""}},
        {L"", L',', {L""}},
        {L"A,,B", L',', {L"A", L"", L"B"}},
        {L"HKEY_CURRENT_USER, Software\\X , Name",
         L',',
         {L"HKEY_CURRENT_USER", L"Software\\X", L"Name"}},
        {L"one;two", L';', {L"one", L"two"}},
        {L"one,two", L';', {L"one,two"}},
        {L"\x01 x \r\n", L',', {L"x"}},
    };
    for (const auto& c : cases) {
        HStrParser parser(c.text, c.separator);
        EXPECT_EQ(parser.SubStrings(), c.fields) << std::string(c.text.begin(), c.text.end());
    }
    // Without a second argument the separator is the comma.
    EXPECT_EQ(HStrParser(L"a, b").SubStrings(), (std::vector<std::wstring>{L"a", L"b"}));
}

struct SwitchCase {
    std::vector<std::wstring> arguments;
    const wchar_t* name;
    bool expected;
};

TEST(Utf8, OneDecoderStrictOrLenient) {
    struct Case {
        const char* bytes;
        const wchar_t* lenient; // the strict mode fails unless this is exact
        bool strictFails;
    };
    // Lenient decoding turns each byte that is not part of a valid sequence into the character
    // with the same number, so C0 AF becomes U+00C0 U+00AF and no input is lost. Overlong forms,
    // surrogates and values above U+10FFFF count as invalid although their bytes have the right
    // pattern.
    const Case cases[] = {
        {"plain", L"plain", false},
        {"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", L"caf\u00E9 \u4E2D \U0001F600", false},
        {"\xC0\xAF", L"\u00C0\u00AF", true},                     // overlong "/"
        {"\xED\xA0\x80", L"\u00ED\u00A0\u0080", true},           // a surrogate
        {"\xF4\x90\x80\x80", L"\u00F4\u0090\u0080\u0080", true}, // beyond U+10FFFF
        {"ab\xE4\xB8", L"ab\u00E4\u00B8", true},                 // cut off at the end
        {"\x80x", L"\u0080x", true},                             // a stray continuation byte
        {"\xFCx", L"\u00FCx", true},                             // no lead byte at all
    };
    for (const Case& c : cases) {
        EXPECT_EQ(winepfx::DecodeUtf8(c.bytes, winepfx::Utf8Mode::Lenient), c.lenient) << c.bytes;
        EXPECT_EQ(winepfx::Utf8ToWide(c.bytes), c.lenient) << c.bytes;
        // One bad byte gives no result at all in strict mode, not the part that could be read, so
        // a caller can fall back to another encoding.
        const auto strict = winepfx::DecodeUtf8(c.bytes, winepfx::Utf8Mode::Strict);
        EXPECT_EQ(strict.has_value(), !c.strictFails) << c.bytes;
    }
    // The configuration reader takes the strict mode: one bad byte makes
    // the whole file Windows-1252; the hive reader the lenient one.
    EXPECT_EQ(IniFile::DecodeText("\xC3\xA9 \x80"), L"\u00C3\u00A9 \u20AC");
    // Alone, these two bytes are valid UTF-8 and give one letter. In the check above, the byte 80
    // makes the strict decoder fail, so the same two bytes become U+00C3 and U+00A9, and 80
    // becomes the euro sign.
    EXPECT_EQ(IniFile::DecodeText("\xC3\xA9"), L"\u00E9");
    EXPECT_TRUE(winepfx::EqualAsciiNoCase(L"Config", L"cONFIG"));
    EXPECT_FALSE(winepfx::EqualAsciiNoCase(L"\u00E9", L"\u00C9")); // ASCII letters only
    EXPECT_TRUE(winepfx::EqualNoCase(L"\u00E9", L"\u00C9"));
}

TEST(HasSwitch, MatchesDashOrSlashAndPrefixWithoutCase) {
    // After one dash or slash the argument needs only to begin with the name, in any case, so
    // /LOGFILE turns on LOG. The comparison starts right after the mark, and /unzip is therefore
    // not ZIP. The form with two dashes is stricter, as --logfile and --LOG are refused.
    const std::vector<SwitchCase> cases = {
        {{L"-log"}, L"LOG", true},
        {{L"/LOGFILE"}, L"LOG", true},
        {{L"LOG"}, L"LOG", false},
        {{L"/"}, L"LOG", false},
        {{L"-"}, L"LOG", false},
        {{L"", L"x", L"/Log"}, L"LOG", true},
        {{L"/unzip"}, L"ZIP", false},
        {{L"/unzip"}, L"UNZIP", true},
        {{L"-zip"}, L"zip", true},
        {{}, L"LOG", false},
        // The Linux form: "--" and the whole name in lower case.
        {{L"--log"}, L"LOG", true},
        {{L"--preview"}, L"PREVIEW", true},
        {{L"--LOG"}, L"LOG", false},
        {{L"--logfile"}, L"LOG", false},
        {{L"--unzip"}, L"ZIP", false},
        {{L"--zip"}, L"ZIP", true},
    };
    for (const auto& c : cases) {
        // The arguments are state of the whole process, replaced for each case. The checks use
        // EXPECT, so a failed case does not skip the reset at the end and later tests do not
        // inherit its arguments.
        winepfx::SetProgramArguments(c.arguments);
        EXPECT_EQ(HasSwitch(c.name), c.expected)
            << (c.arguments.empty()
                    ? std::string("(none)")
                    : std::string(c.arguments.back().begin(), c.arguments.back().end()));
    }
    winepfx::ResetProgramArguments();
}

TEST(ProgramPath, ComesFromTheRunningProgram) {
    // An empty path removes the override, so the next call has to find the path of the running
    // test program.
    winepfx::SetProgramFilePath({});
    const std::wstring path = GetProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), L'/');
    // This is the name of the test executable; renaming the build target means changing it here.
    EXPECT_EQ(GetProgramBaseName(), L"clean_support_tests");

    // The base name loses its last extension and no more, so clean.v2.exe gives clean.v2. The next
    // case has no dot and stays whole.
    winepfx::SetProgramFilePath(L"/opt/tools/clean.v2.exe");
    EXPECT_EQ(GetProgramBaseName(), L"clean.v2");
    winepfx::SetProgramFilePath(L"/opt/tools/clean");
    EXPECT_EQ(GetProgramBaseName(), L"clean");
    winepfx::SetProgramFilePath({});
}

class ZipTest : public PrefixFixture {
protected:
    // Widens byte by byte, which is right for ASCII paths; other paths would come out wrong.
    std::wstring W(const fs::path& path) {
        const std::string text = path.string();
        return std::wstring(text.begin(), text.end());
    }
};

TEST_F(ZipTest, RoundTripGivesTheSameBytes) {
    std::string ini = "[Config]\r\nCaption=Remove Sequin\r\n[Macros]\r\n";
    // Two thousand similar lines give zlib much repetition, on which the check for less than a
    // quarter of the size relies.
    for (int i = 0; i < 2000; ++i) {
        ini +=
            "Entry" + std::to_string(i) + "=%AppData%\\Corvane\\" + std::to_string(i * 7) + "\r\n";
    }
    // The length is explicit because the text starts with a zero byte: three special bytes and
    // twelve characters make 15. Zeros and bytes that are not UTF-8 must come through unchanged.
    ini += std::string("\0\xff\x80 binary tail", 15);
    const fs::path plain = Root() / "clean.ini";
    const fs::path packed = Root() / "clean.nin";
    const fs::path back = Root() / "clean.$$$";
    WriteText(plain, ini);
    CompressFile(W(plain), W(packed));
    const std::string stream = ReadText(packed);
    // A zlib stream has at least a header of two bytes and a checksum of four. Stopping here also
    // protects the reads of the first two bytes below.
    ASSERT_GE(stream.size(), 6u);
    EXPECT_LT(stream.size(), ini.size() / 4);
    EXPECT_EQ(static_cast<unsigned char>(stream[0]), 0x78); // zlib header, 32 KiB window
    // The first two header bytes, read as one big-endian number, must be a multiple of 31. For
    // example, 0x789C is 30876, which is 31 times 996.
    EXPECT_EQ(
        ((static_cast<unsigned char>(stream[0]) << 8) | static_cast<unsigned char>(stream[1])) % 31,
        0);

    // The stream is plain zlib: zlib itself reads it.
    std::vector<unsigned char> direct(ini.size());
    // On entry this holds the room in the buffer, afterwards the number of bytes written. The
    // buffer has exactly the length of the original, so a stream that holds more would fail.
    uLongf size = direct.size();
    ASSERT_EQ(uncompress(direct.data(), &size, reinterpret_cast<const Bytef*>(stream.data()),
                         stream.size()),
              Z_OK);
    EXPECT_EQ(std::string(direct.begin(), direct.begin() + static_cast<long>(size)), ini);

    WriteText(back, "old content that must go");
    DecompressFile(W(packed), W(back));
    EXPECT_EQ(ReadText(back), ini);

    // The file back still holds the long text from the first round, so an empty result shows that
    // the old content is replaced and not kept when there is nothing to write.
    WriteText(plain, "");
    CompressFile(W(plain), W(packed));
    DecompressFile(W(packed), W(back));
    EXPECT_EQ(ReadText(back), "");
}

TEST_F(ZipTest, FailuresLeaveTheDestinationUntouched) {
    const fs::path dest = Root() / "dest.ini";
    WriteText(dest, "keep me");
    const fs::path source = Root() / "bad.nin";
    // The valid stream is made with zlib directly, so this test does not depend on CompressFile.
    // compressBound gives room for the worst case, and the string is then cut to the size
    // reported.
    const std::string good = [] {
        std::string text = "[Config]\nCaption=x\n";
        std::vector<unsigned char> out(compressBound(text.size()));
        uLongf size = out.size();
        compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
        return std::string(out.begin(), out.begin() + static_cast<long>(size));
    }();
    // Cutting three bytes damages only the checksum at the end, and the stream must still be
    // refused although its data is complete. Bytes after a complete stream are an error with its
    // own message. An empty file is no stream either, whereas a packed empty file is one.
    const std::vector<std::pair<std::string, std::wstring>> broken = {
        {"[Config]\nCaption=plain text\n", L"no valid zlib stream"},
        {good.substr(0, good.size() - 3), L"no valid zlib stream"},
        {good + "trailing", L"data follows the end"},
        {"", L"no valid zlib stream"},
    };
    for (const auto& [bytes, reason] : broken) {
        WriteText(source, bytes);
        try {
            DecompressFile(W(source), W(dest));
            ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
        } catch (const ECleanError& error) {
            // The message has to carry both the reason and the name of the source file, not just
            // signal a failure.
            EXPECT_NE(error.Message().find(reason), std::wstring::npos) << error.what();
            EXPECT_NE(error.Message().find(L"bad.nin"), std::wstring::npos) << error.what();
        }
        EXPECT_EQ(ReadText(dest), "keep me");
    }

    try {
        CompressFile(W(Root() / "missing.ini"), W(dest));
        ADD_FAILURE() << "a missing source was accepted";
    } catch (const ECleanError& error) {
        EXPECT_NE(error.Message().find(L"missing.ini"), std::wstring::npos);
    }
    EXPECT_THROW(DecompressFile(W(Root() / "missing.nin"), W(dest)), ECleanError);
    EXPECT_EQ(ReadText(dest), "keep me");

    WriteText(source, good);
    // The source is valid this time, so the failure comes from the missing destination folder.
    EXPECT_THROW(DecompressFile(W(source), W(Root() / "no-such-folder" / "x.ini")), ECleanError);
    std::vector<std::string> leftovers;
    for (const auto& entry : fs::directory_iterator(Root())) {
        // Looks for temporary files next to the destination, either with an unfilled mkstemp
        // pattern in the name or with a suffix after "dest.ini.". The file dest.ini has no dot at
        // its end and is not counted.
        if (entry.path().filename().string().find(".XXXXXX") != std::string::npos ||
            entry.path().filename().string().starts_with("dest.ini.")) {
            leftovers.push_back(entry.path().string());
        }
    }
    EXPECT_TRUE(leftovers.empty());
}

} // namespace

namespace {

TEST(ConfigOption, TheLongAndTheSlashFormNameTheFile) {
    struct Case {
        std::vector<std::wstring> arguments;
        // No value means that the option was not given; an empty text means that it was given
        // without a file.
        std::optional<std::wstring> file;
        bool log; // HasSwitch("LOG")
        std::size_t unknown;
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt, false, 0},
        {{L"--config", L"/LOGS/clean.ini"}, L"/LOGS/clean.ini", false, 0},
        {{L"--config=/srv/x.nin", L"/LOG"}, L"/srv/x.nin", true, 0},
        {{L"/CONFIG=a.ini"}, L"a.ini", false, 0},
        {{L"-config=b.ini", L"--log"}, L"b.ini", true, 0},
        {{L"--config", L"--weird"}, L"--weird", false, 0}, // the FILE is no option
        {{L"--config"}, L"", false, 0},
        {{L"--configure"}, std::nullopt, false, 1},
        {{L"--config", L"a.ini", L"--config", L"b.ini"}, L"b.ini", false, 0},
    };
    for (const Case& c : cases) {
        // All three functions read the same process-wide arguments, so one call sets up the checks
        // for ConfigOption, HasSwitch and UnknownLongOptions together.
        winepfx::SetProgramArguments(c.arguments);
        const std::string shown =
            c.arguments.empty() ? "(none)" : winepfx::WideToUtf8(c.arguments[0]);
        EXPECT_EQ(ConfigOption(), c.file) << shown;
        EXPECT_EQ(HasSwitch(L"LOG"), c.log) << shown;
        EXPECT_EQ(UnknownLongOptions().size(), c.unknown) << shown;
    }
    winepfx::ResetProgramArguments();
}

} // namespace
