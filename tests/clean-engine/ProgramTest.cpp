// The program itself without a display: "ZIP" and "UNZIP" convert the
// configuration in the current folder, "PREVIEW" prints what a run would
// delete, and any other run says in one line that it needs a display.
#include "scratch/ScratchFolder.h"

#include <gtest/gtest.h>

#include <optional>

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The built program, quoted for the shell. Built by appending: GCC 12 warns
// (-Wrestrict, a false alarm) about "text" + std::string&&, which inserts
// at the front of the temporary.
std::string BuiltProgram() {
    return std::string("'").append(BIN_DIR).append("/clean'");
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        scratch.emplace("clean-program");
        ASSERT_TRUE(scratch->Ok()) << scratch->Error();
        dir = scratch->Path();
    }
    void TearDown() override { scratch.reset(); }
    std::optional<ScratchFolder> scratch;

    // Runs the program in the folder, without a display, on the folder's
    // prefix, and gives its exit code; out and err receive what it printed.
    // The program is the built one unless given (a copy beside a configuration).
    int Run(const std::string& arguments, const std::string& program = BuiltProgram()) {
        std::string command = "cd '";
        command.append(dir.string())
            .append("' && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME HOME='")
            .append(dir.string())
            .append("' WINEPREFIX='")
            .append((dir / "prefix").string())
            .append("' ")
            .append(program)
            .append(" ")
            .append(arguments)
            .append(" >out.txt 2>err.txt");
        const int status = std::system(command.c_str());
        out = Read("out.txt");
        err = Read("err.txt");
        fs::remove(dir / "out.txt");
        fs::remove(dir / "err.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A prefix with drive C: only; the shell folders take Wine's defaults.
    void MakePrefix() const {
        fs::create_directories(dir / "prefix" / "dosdevices");
        fs::create_directories(dir / "prefix" / "drive_c" / "Vendor" / "App");
        fs::create_directory_symlink("../drive_c", dir / "prefix" / "dosdevices" / "c:");
        std::ofstream(dir / "prefix" / "drive_c" / "Vendor" / "App" / "app.exe") << "MZ";
    }

    std::string out;
    std::string err;

    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir;
};

const std::string TEST_INI = "[Config]\r\nCaption=Zipped \xE4\r\n[Ligth]\r\nFolders=A\r\n\r\n"
                             "[A]\r\n1=\"%AppData%\\Vendor\"\r\n";

TEST_F(Program, ZipThenUnzipGivesBackTheSameBytes) {
    Write("clean.ini", TEST_INI);
    ASSERT_EQ(Run("/zip"), 0);
    EXPECT_EQ(out, "clean.ini compressed into clean.nin\n");
    const std::string packed = Read("clean.nin");
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78); // zlib header
    std::string plain(TEST_INI.size() + 16, '\0');
    uLongf plainSize = plain.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &plainSize,
                         reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
              Z_OK);
    EXPECT_EQ(plain.substr(0, plainSize), TEST_INI);

    fs::remove(dir / "clean.ini");
    ASSERT_EQ(Run("-UNZIP"), 0);
    EXPECT_EQ(out, "clean.nin decompressed into clean.ini\n");
    EXPECT_EQ(Read("clean.ini"), TEST_INI);
}

TEST_F(Program, ZipAndUnzipKeepTheFileTheyReplaceAsBak) {
    Write("clean.ini", TEST_INI);
    Write("clean.nin", "an older compressed file");
    Write("clean.nin.bak", "an even older one");
    ASSERT_EQ(Run("/ZIP"), 0);
    EXPECT_EQ(out, "clean.ini compressed into clean.nin (the file it replaced is kept as "
                   "clean.nin.bak)\n");
    EXPECT_EQ(Read("clean.nin.bak"), "an older compressed file");

    Write("clean.ini", "[Config]\r\nCaption=edited by hand\r\n");
    ASSERT_EQ(Run("/UNZIP"), 0);
    EXPECT_EQ(out, "clean.nin decompressed into clean.ini (the file it replaced is kept as "
                   "clean.ini.bak)\n");
    EXPECT_EQ(Read("clean.ini"), TEST_INI);
    EXPECT_EQ(Read("clean.ini.bak"), "[Config]\r\nCaption=edited by hand\r\n");

    // A conversion that fails replaces nothing, not even the backup.
    Write("clean.nin", "no zlib stream");
    EXPECT_NE(Run("/UNZIP"), 0);
    EXPECT_EQ(Read("clean.ini"), TEST_INI);
    EXPECT_EQ(Read("clean.ini.bak"), "[Config]\r\nCaption=edited by hand\r\n");
}

TEST_F(Program, ConversionErrorsEndTheProgramAndWriteNothing) {
    EXPECT_NE(Run("/ZIP"), 0);
    EXPECT_FALSE(fs::exists(dir / "clean.nin"));
    Write("clean.nin", "no zlib stream");
    EXPECT_NE(Run("/unzip"), 0);
    EXPECT_FALSE(fs::exists(dir / "clean.ini"));
}

TEST_F(Program, ASwitchNeedsItsLeadingCharacter) {
    Write("clean.ini", TEST_INI);
    // Without "-" or "/" the argument is ignored and the program wants its
    // window, which this display-less run cannot open.
    EXPECT_EQ(Run("zip ''"), 1);
    EXPECT_FALSE(fs::exists(dir / "clean.nin"));
}

TEST_F(Program, APreviewNeedsNoDisplay) {
    MakePrefix();
    // The program's configuration lies next to its file: run a copy here.
    fs::copy_file(fs::path(BIN_DIR) / "clean", dir / "clean");
    Write("clean.ini", "[Config]\nCaption=X\n[Ligth]\nFolders=D\nFiles=F\n[D]\n"
                       "1=C:\\Vendor\\App\n[F]\n1=C:\\Vendor\\App\\app.exe\n");
    ASSERT_EQ(Run("/PREVIEW", "./clean"), 0) << err;
    EXPECT_EQ(out, "-- EraseFolders: D\nDeleting Folder \"C:\\Vendor\\App\"\n-- EraseFiles: F\n"
                   "File \"C:\\Vendor\\App\\app.exe\" NOT FOUND.\n");
    EXPECT_EQ(err, "");
    EXPECT_TRUE(fs::exists(dir / "prefix" / "drive_c" / "Vendor" / "App" / "app.exe"));

    // A configuration with problems: they are listed, nothing runs, the
    // preview fails.
    Write("clean.ini", "[Config]\nCaption=X\n[Ligth]\nFolders=Nothing\n");
    EXPECT_EQ(Run("/PREVIEW", "./clean"), 1);
    EXPECT_EQ(out, (dir / "clean.ini").string() +
                       ", line 4: \"Folders=Nothing\": there is no section [Nothing].\n"
                       "PREVIEW: the run would stop here; nothing would be deleted.\n");
    EXPECT_EQ(err, "");
}

TEST_F(Program, AnUnknownSwitchIsAnErrorAndNothingIsDone) {
    MakePrefix();
    fs::copy_file(fs::path(BIN_DIR) / "clean", dir / "clean");
    const std::string config = "[Config]\nCaption=X\n[Ligth]\nFolders=D\n[D]\n1=C:\\Vendor\n";
    Write("clean.ini", config);
    const std::string known = "The switches are /PREVIEW /LOG /ZIP /UNZIP /CONFIG=FILE (also with "
                              "\"-\"), and --help lists them all.\n";
    struct Case {
        const char* arguments;
        std::string err;
    } cases[] = {
        {"/PREVEIW",
         "clean: unknown switch '/PREVEIW', nothing was done. Did you mean /PREVIEW? " + known},
        {"-lgo /PREVIEW",
         "clean: unknown switch '-lgo', nothing was done. Did you mean /LOG? " + known},
        // Checked before a conversion, which would otherwise happen first.
        {"/ZIP /x", "clean: unknown switch '/x', nothing was done. " + known},
        {"/", "clean: unknown switch '/', nothing was done. " + known},
        {"/CONFIG other.ini", "clean: unknown switch '/CONFIG', nothing was done. " + known},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.arguments, "./clean"), 2) << c.arguments;
        EXPECT_EQ(err, c.err) << c.arguments;
        EXPECT_EQ(out, "") << c.arguments;
    }
    EXPECT_FALSE(fs::exists(dir / "clean.nin"));
    EXPECT_EQ(Read("clean.ini"), config);
    EXPECT_TRUE(fs::exists(dir / "prefix" / "drive_c" / "Vendor" / "App" / "app.exe"));

    // Known switches, longer forms and the FILE of --config are no errors.
    Write("other.ini", config);
    for (const char* arguments : {"/PREVIEWING", "-preview /logfile", "--config /dev/null/x.ini"}) {
        EXPECT_NE(Run(arguments, "./clean"), 2) << arguments << err;
        EXPECT_EQ(err.find("unknown switch"), std::string::npos) << arguments << err;
    }
}

TEST_F(Program, ARunThatNeedsItsWindowSaysSoInOneLine) {
    MakePrefix();
    fs::copy_file(fs::path(BIN_DIR) / "clean", dir / "clean");
    Write("clean.ini", "[Config]\nCaption=X\n[Ligth]\nFolders=D\n[D]\n1=C:\\Vendor\n");
    for (const char* program : {"./clean", "./clean /LOG", "env DISPLAY=:9999 ./clean"}) {
        const std::string command = program;
        EXPECT_EQ(Run("", command), 1) << command;
        EXPECT_EQ(err, "clean: this run needs a display for its window, and none can be opened "
                       "(/PREVIEW, /ZIP and /UNZIP work without one)\n")
            << command;
        EXPECT_EQ(out, "");
    }
    EXPECT_TRUE(fs::exists(dir / "prefix" / "drive_c" / "Vendor" / "App" / "app.exe"));
}

} // namespace

namespace {

TEST_F(Program, AnInstalledProgramReadsTheUsersConfiguration) {
    MakePrefix();
    const std::string config = "[Config]\nCaption=X\n[Ligth]\nFolders=D\n[D]\n1=C:\\Vendor\\App\n";
    // The built program's own folder holds no configuration: ~/.config/clean
    // (HOME is this test's folder) is where it looks first.
    fs::create_directories(dir / ".config" / "clean");
    Write(".config/clean/clean.ini", config);
    ASSERT_EQ(Run("/PREVIEW"), 0) << err;
    EXPECT_EQ(out, "-- EraseFolders: D\nDeleting Folder \"C:\\Vendor\\App\"\n");

    // --config names another file, which alone is used.
    Write("other.ini", "[Config]\nCaption=Y\n[Ligth]\nFiles=F\n[F]\n1=C:\\Vendor\\App\\app.exe\n");
    ASSERT_EQ(Run("--config other.ini /PREVIEW"), 0) << err;
    EXPECT_EQ(out, "-- EraseFiles: F\nDeleting File \"C:\\Vendor\\App\\app.exe\"\n");
    ASSERT_EQ(Run("/CONFIG=other.ini --preview"), 0) << err;
    EXPECT_EQ(out, "-- EraseFiles: F\nDeleting File \"C:\\Vendor\\App\\app.exe\"\n");

    EXPECT_EQ(Run("/PREVIEW --config"), 2);
    EXPECT_EQ(err.substr(0, err.find('\n')),
              "clean: --config needs the name of a configuration file");
    EXPECT_TRUE(fs::exists(dir / "prefix" / "drive_c" / "Vendor" / "App" / "app.exe"));
}

TEST_F(Program, AFolderThatIsNoPrefixIsNamed) {
    fs::create_directories(dir / "prefix" / "Documents");
    fs::create_directories(dir / ".config" / "clean");
    Write(".config/clean/clean.ini", "[Config]\nCaption=X\n");
    EXPECT_EQ(Run("/PREVIEW"), 1);
    EXPECT_EQ(err, "clean: The folder " + (dir / "prefix").string() +
                       " is not a Wine prefix: it has neither a dosdevices folder nor a system.reg "
                       "file. Set WINEPREFIX to the prefix to clean.\n");
}

} // namespace
