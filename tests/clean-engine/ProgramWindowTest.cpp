// The real program on the virtual display: it finds the configuration next
// to its file, opens its form, saves the form's picture and closes, ending
// the log as a closed form does.
#include "PrefixFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Reads four bytes, the most significant first, as PNG stores its numbers: 00 00 01 2E gives 1 *
// 256 + 46 = 302. The cast keeps bytes from 80 up from being extended as negative numbers, which
// would set all higher bits. The text must reach at least to at + 3, otherwise at() throws.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// Uses the plain prefix fixture, since the program runs as a process of its own, where hooks and
// queued answers set in the test have no effect.
class ProgramWindow : public PrefixFixture {};

TEST_F(ProgramWindow, OpensItsFormAndClosesWithTheLogEnded) {
    fs::create_directories(ProgramFile().parent_path());
    fs::copy_file(fs::path(BIN_DIR) / "clean", ProgramFile());
    WriteText(ProgramFile().parent_path() / "clean.ini",
              "[Config]\nCaption=Window test\n[Ligth]\nFolders=F\n[F]\n1=C:\\Vendor\n");
    MakeFile("Vendor\\kept.txt");
    const fs::path picture = Root() / "form.png";

    // With CLEAN_SCREENSHOT set, the program saves its window's picture and closes without anyone
    // pressing a button. The paths are quoted for the shell.
    const std::string command = "CLEAN_SCREENSHOT='" + picture.string() + "' '" +
                                ProgramFile().string() + "' /LOG >'" +
                                (Root() / "out.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadText(Root() / "out.txt");

    const std::string png = ReadText(picture);
    // A PNG begins with an 8-byte signature, then the length and type of its first chunk, 4 bytes
    // each. The width follows at 16 and the height at 20, so 24 bytes are needed to read both.
    ASSERT_GE(png.size(), 24u);
    // The signature's first byte is not a letter, so the comparison starts at the second.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(BigEndian(png, 16), 302u); // the client area
    EXPECT_EQ(BigEndian(png, 20), 89u);

    const std::string log = ReadText(ProgramFile().parent_path() / "clean.log");
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // log begins.
    EXPECT_EQ(log.rfind("=========== BEGIN LOG ", 0), 0u) << log;
    EXPECT_NE(log.find("\r\nEND LOG "), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(C("Vendor\\kept.txt"))); // nothing without the question

    // A picture that cannot be written is a failed run.
    const std::string unwritable = "CLEAN_SCREENSHOT='" +
                                   (Root() / "absent" / "form.png").string() + "' timeout 60 '" +
                                   ProgramFile().string() + "' >/dev/null 2>&1";
    // If the program hangs, timeout ends it with status 124, which fails the check for 1 instead
    // of blocking the tests.
    const int failed = std::system(unwritable.c_str());
    ASSERT_TRUE(WIFEXITED(failed));
    EXPECT_EQ(WEXITSTATUS(failed), 1);
}

TEST_F(ProgramWindow, APreviewWithADisplayShowsItsListNeverTheForm) {
    fs::create_directories(ProgramFile().parent_path());
    fs::copy_file(fs::path(BIN_DIR) / "clean", ProgramFile());
    MakeFile("Vendor\\kept.txt");
    const fs::path picture = Root() / "preview.png";
    // Removes the previous picture before each run, so a picture found afterwards comes from that
    // run. Gives -1 when the program did not exit by itself.
    const auto run = [&](const std::string& config) {
        WriteText(ProgramFile().parent_path() / "clean.ini", config);
        fs::remove(picture);
        const std::string command = "CLEAN_SCREENSHOT='" + picture.string() + "' '" +
                                    ProgramFile().string() + "' /PREVIEW >'" +
                                    (Root() / "out.txt").string() + "' 2>/dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    EXPECT_EQ(run("[Config]\nCaption=Preview\n[Ligth]\nFolders=F\n[F]\n1=C:\\Vendor\n"), 0);
    EXPECT_EQ(ReadText(Root() / "out.txt"), "-- EraseFolders: F\nDeleting Folder \"C:\\Vendor\"\n");
    // The picture is of the list window, not of the form and its question.
    const std::string png = ReadText(picture);
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // The form's client area is 302 wide, so a wider picture shows another window.
    EXPECT_GT(BigEndian(png, 16), 302u);
    EXPECT_TRUE(fs::exists(C("Vendor\\kept.txt")));

    EXPECT_EQ(run("[Config]\nCaption=Preview\n[Ligth]\nFolders=G\n[F]\n1=C:\\Vendor\n"), 1);
    EXPECT_EQ(ReadText(Root() / "out.txt"),
              (ProgramFile().parent_path() / "clean.ini").string() +
                  ", line 4: \"Folders=G\": there is no section [G].\n"
                  "PREVIEW: the run would stop here; nothing would be deleted.\n");
    // Even a preview that fails shows its list window, here with the problem.
    EXPECT_TRUE(fs::exists(picture));
    EXPECT_TRUE(fs::exists(C("Vendor\\kept.txt")));
}

} // namespace
