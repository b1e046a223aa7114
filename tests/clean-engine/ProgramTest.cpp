// The program itself: "ZIP" and "UNZIP" convert the configuration in the
// current folder and end without a window.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("clean-program-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program in the folder, without a display, and gives its exit code.
    int Run(const std::string& arguments) const {
        const std::string command =
            "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY '" +
            std::string(BIN_DIR) + "/clean' " + arguments + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir;
};

const std::string kIni = "[Config]\r\nCaption=Zipped \xE4\r\n[Ligth]\r\nFolders=A\r\n\r\n"
                         "[A]\r\n1=\"%AppData%\\Vendor\"\r\n";

TEST_F(Program, ZipThenUnzipGivesBackTheSameBytes) {
    Write("clean.ini", kIni);
    ASSERT_EQ(Run("/zip"), 0);
    const std::string packed = Read("clean.nin");
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78); // zlib header
    std::string plain(kIni.size() + 16, '\0');
    uLongf plainSize = plain.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainSize,
                         reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
              Z_OK);
    EXPECT_EQ(plain.substr(0, plainSize), kIni);

    fs::remove(dir / "clean.ini");
    ASSERT_EQ(Run("-UNZIP"), 0);
    EXPECT_EQ(Read("clean.ini"), kIni);
}

TEST_F(Program, ConversionErrorsEndTheProgramAndWriteNothing) {
    EXPECT_NE(Run("/ZIP"), 0);
    EXPECT_FALSE(fs::exists(dir / "clean.nin"));
    Write("clean.nin", "no zlib stream");
    EXPECT_NE(Run("/unzip"), 0);
    EXPECT_FALSE(fs::exists(dir / "clean.ini"));
}

TEST_F(Program, ASwitchNeedsItsLeadingCharacter) {
    Write("clean.ini", kIni);
    // Without "-" or "/" the argument is ignored and the program wants its
    // window, which this display-less run cannot open.
    EXPECT_NE(Run("zip ''"), 0);
    EXPECT_FALSE(fs::exists(dir / "clean.nin"));
}

} // namespace
