// The log file: the ".bak" sequence, append, CR LF line ends, the buffer,
// the character set and the I/O errors.
#include "PrefixFixture.h"

#include "support/LogFile.h"
#include "platform/Text.h"

#include <gtest/gtest.h>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// The tests work on one pair of names in the bin folder, clean.log and clean.bak, inside the
// fixture's temporary tree.
class LogFileTest : public PrefixFixture {
protected:
    fs::path Log() const { return Root() / "bin" / "clean.log"; }
    fs::path Bak() const { return Root() / "bin" / "clean.bak"; }
    std::wstring W(const fs::path& path) const { return winepfx::Utf8ToWide(path.string()); }
    // Stands for one whole run of the program. The renaming to .bak belongs to opening the log, so
    // each call without append can trigger it once.
    void Use(bool append, const std::wstring& line) {
        HLogFile log(W(Log()), append);
        log.Write(line);
        log.Close();
    }
};

TEST_F(LogFileTest, KeepsThePreviousLogAsBakWithoutEverReplacingIt) {
    Use(false, L"first");
    EXPECT_EQ(ReadText(Log()), "first\r\n");
    EXPECT_FALSE(fs::exists(Bak()));

    Use(false, L"second");
    EXPECT_EQ(ReadText(Log()), "second\r\n");
    EXPECT_EQ(ReadText(Bak()), "first\r\n");

    // The .bak name is taken by now, so the second log is overwritten and lost, while the first
    // one is kept.
    Use(false, L"third");
    EXPECT_EQ(ReadText(Log()), "third\r\n");
    EXPECT_EQ(ReadText(Bak()), "first\r\n");
}

TEST_F(LogFileTest, AppendAddsToTheLogAndLeavesBakAlone) {
    Use(true, L"created");
    EXPECT_EQ(ReadText(Log()), "created\r\n");
    EXPECT_FALSE(fs::exists(Bak()));
    WriteText(Bak(), "older");
    Use(true, L"more");
    EXPECT_EQ(ReadText(Log()), "created\r\nmore\r\n");
    EXPECT_EQ(ReadText(Bak()), "older");
}

TEST_F(LogFileTest, BackupNameReplacesTheExtension) {
    EXPECT_EQ(HLogFile::BackupName(L"/a/b/clean.log"), L"/a/b/clean.bak");
    EXPECT_EQ(HLogFile::BackupName(L"/a/b/clean"), L"/a/b/clean.bak");
    // The dot belongs to the folder, so the file has no extension and .bak is added. In the next
    // case only the part after the last dot is replaced.
    EXPECT_EQ(HLogFile::BackupName(L"/a/b.d/clean"), L"/a/b.d/clean.bak");
    EXPECT_EQ(HLogFile::BackupName(L"/a/clean.run.txt"), L"/a/clean.run.bak");

    const fs::path bare = Root() / "bin" / "cleanlog";
    for (const char* text : {"one", "two"}) {
        HLogFile log(W(bare), false);
        log.Write(winepfx::Utf8ToWide(text));
        log.Close();
    }
    EXPECT_EQ(ReadText(Root() / "bin" / "cleanlog.bak"), "one\r\n");
}

TEST_F(LogFileTest, TextReachesTheDiskWhenTheBufferFillsAndAtClose) {
    HLogFile log(W(Log()), false);
    log.Write(L"short");
    EXPECT_EQ(ReadText(Log()), ""); // still in the 128-byte buffer
    const std::wstring long_line(200, L'x');
    log.Write(long_line);
    // The two lines make 7 + 202 = 209 bytes. One full buffer of 128 goes to disk and 81 bytes
    // wait for Close, so the size on disk is a multiple of the buffer size.
    EXPECT_EQ(ReadText(Log()).size() % HLogFile::LOG_BUFFER_SIZE, 0u);
    EXPECT_GE(ReadText(Log()).size(), HLogFile::LOG_BUFFER_SIZE);
    log.Close();
    EXPECT_EQ(ReadText(Log()), "short\r\n" + std::string(200, 'x') + "\r\n");
    log.Close(); // closing twice does nothing
}

TEST_F(LogFileTest, WritesInTheLocalesCharacterSet) {
    const char* saved = std::getenv("LC_ALL");
    // The value is copied because setenv may invalidate the pointer that getenv returned. The
    // variable belongs to the whole process, so it is put back for later tests.
    const std::string old = saved ? saved : "";
    const std::wstring line = L"Deleting Folder \"C:\\users\\tester\\caf\u00e9 \u4e2d\"";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"C.UTF-8", "Deleting Folder \"C:\\users\\tester\\caf\xc3\xa9 \xe4\xb8\xad\"\r\n"},
        {"C", "Deleting Folder \"C:\\users\\tester\\caf? ?\"\r\n"},
    };
    for (const auto& [locale, expected] : cases) {
        setenv("LC_ALL", locale, 1);
        Use(false, line);
        EXPECT_EQ(ReadText(Log()), expected) << locale;
    }
    if (saved != nullptr) {
        setenv("LC_ALL", old.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
}

TEST_F(LogFileTest, AFolderOfTheLogsNameIsNeitherRenamedNorOpened) {
    fs::create_directories(Log());
    EXPECT_THROW(HLogFile(W(Log()), false), ECleanError);
    EXPECT_TRUE(fs::is_directory(Log()));
    EXPECT_FALSE(fs::exists(Bak()));
}

TEST_F(LogFileTest, IoErrorsNameTheFileAndTheSystemError) {
    const fs::path missing = Root() / "no-such-folder" / "clean.log";
    try {
        HLogFile log(W(missing), false);
        FAIL() << "opened a log in a missing folder";
    } catch (const ECleanError& error) {
        // Error 2 is ENOENT, and rfind with position 0 tests that the message starts with this
        // text.
        EXPECT_EQ(error.Message().rfind(L"I/O error 2: ", 0), 0u) << error.what();
        EXPECT_NE(error.Message().find(W(missing)), std::wstring::npos);
    }
    if (fs::exists("/dev/full")) {
        // Append mode keeps the constructor from trying to rename the device to a .bak name.
        HLogFile full(L"/dev/full", true);
        EXPECT_THROW(
            {
                for (int i = 0; i < 20; ++i) {
                    full.Write(L"0123456789");
                }
            },
            ECleanError);
    }
}

} // namespace
