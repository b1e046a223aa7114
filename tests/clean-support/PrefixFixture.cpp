/*
 * Builds a temporary Wine prefix for each test, points the process at it and undoes that
 * afterwards. SetUp makes the scratch folder, derives the other paths from it, saves and replaces
 * the environment, lays out drive_c and the hives, and then installs the program path, the
 * arguments and two callbacks. Those callbacks hold the fixture's this pointer and share
 * mServerRunning and mRestarts with the test, so TearDown takes them out while the object is still
 * alive. Hive text goes to disk through WriteHive, which drops the loaded hives after the write so
 * that registry code does not work on with an older copy.
 */
#include "PrefixFixture.h"

#include "platform/ProgramInfo.h"
#include "platform/Registry.h"
#include "platform/Restart.h"
#include "platform/Text.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One fixed time line for the keys of all three hives keeps their text the same in each run. It
// brings its own newline, so the first value line can follow it directly.
const char* const TEST_TIME = "#time=1da0c8e3a7b2c10\n";

} // namespace

// Backslashes are escaped twice: four in the source give two in the file, which Wine's format
// reads as one. The shell folders named here are also made by SetUp, but C:\Program Files\Corvane
// is not, so a test that needs the installation folder has to create it.
std::string PrefixFixture::SystemReg() {
    // The first piece has to be a std::string, because + between a literal and the pointer
    // TEST_TIME does not compile.
    return std::string("WINE REGISTRY Version 2\n"
                       ";; All keys relative to \\\\Machine\n"
                       "\n"
                       "#arch=win64\n"
                       "\n"
                       "[Software\\\\Classes\\\\CLSID\\\\{11111111-2222-3333-4444-555555555555}] "
                       "1700000000\n") +
           TEST_TIME +
           "@=\"Corvane Widget\"\n"
           "\n"
           "[Software\\\\Classes\\\\CLSID\\\\{11111111-2222-3333-4444-555555555555}\\\\"
           "InprocServer32] 1700000000\n" +
           TEST_TIME +
           "@=\"C:\\\\Program Files\\\\Corvane\\\\widget.dll\"\n"
           "\"ThreadingModel\"=\"Apartment\"\n"
           "\n"
           "[Software\\\\Classes\\\\Corvane.Widget] 1700000000\n" +
           TEST_TIME +
           "@=\"Corvane Widget\"\n"
           "\n"
           "[Software\\\\Classes\\\\Corvane.Widget\\\\CLSID] 1700000000\n" +
           TEST_TIME +
           "@=\"{11111111-2222-3333-4444-555555555555}\"\n"
           "\n"
           "[Software\\\\Corvane\\\\Sequin] 1700000000\n" +
           TEST_TIME +
           "\"InstallDir\"=\"C:\\\\Program Files\\\\Corvane\"\n"
           "\"Version\"=dword:00000003\n"
           "\n"
           "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion] 1700000000\n" +
           TEST_TIME +
           "\"SystemRoot\"=\"C:\\\\windows\"\n"
           "\n"
           "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1700000000\n" +
           TEST_TIME +
           "\"CommonFilesDir\"=\"C:\\\\Program Files\\\\Common Files\"\n"
           "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n"
           "\n"
           "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] "
           "1700000000\n" +
           TEST_TIME +
           "\"Common AppData\"=\"C:\\\\ProgramData\"\n"
           "\"Common Desktop\"=\"C:\\\\users\\\\Public\\\\Desktop\"\n"
           "\"Common Documents\"=\"C:\\\\users\\\\Public\\\\Documents\"\n"
           "\"Common Programs\"=\"C:\\\\ProgramData\\\\Microsoft\\\\Windows\\\\Start "
           "Menu\\\\Programs\"\n"
           "\"CommonPictures\"=\"C:\\\\users\\\\Public\\\\Pictures\"\n";
}

// Besides plain strings this hive holds an expandable one, str(2), with %USERPROFILE% left
// unexpanded, and a binary value. The binary value runs over two lines: the backslash before the
// newline continues it, and the two spaces after it are indentation.
std::string PrefixFixture::UserReg() {
    return std::string("WINE REGISTRY Version 2\n"
                       ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
                       "\n"
                       "#arch=win64\n"
                       "\n"
                       "[Software\\\\Corvane\\\\Sequin\\\\Settings] 1700000000\n") +
           TEST_TIME +
           "\"LastFile\"=\"C:\\\\users\\\\tester\\\\Documents\\\\design.dst\"\n"
           "\"Path\"=str(2):\"%USERPROFILE%\\\\Corvane\"\n"
           "\"Window\"=hex:2c,00,00,00,00,00,00,00,01,00,00,00,ff,ff,ff,ff,ff,ff,ff,ff,ff,ff,\\\n"
           "  ff,ff,00,00,00,00\n"
           "\n"
           "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] "
           "1700000000\n" +
           TEST_TIME +
           "\"AppData\"=\"C:\\\\users\\\\tester\\\\AppData\\\\Roaming\"\n"
           "\"Desktop\"=\"C:\\\\users\\\\tester\\\\Desktop\"\n"
           "\"Local AppData\"=\"C:\\\\users\\\\tester\\\\AppData\\\\Local\"\n"
           "\"Personal\"=\"C:\\\\users\\\\tester\\\\Documents\"\n"
           "\"Programs\"=\"C:\\\\users\\\\tester\\\\AppData\\\\Roaming\\\\Microsoft\\\\Windows\\\\"
           "Start Menu\\\\Programs\"\n"
           "\"SendTo\"=\"C:\\\\users\\\\tester\\\\AppData\\\\Roaming\\\\Microsoft\\\\Windows\\\\"
           "SendTo\"\n";
}

// The value here names no path, so no folder in SetUp depends on this hive.
std::string PrefixFixture::UserdefReg() {
    return std::string("WINE REGISTRY Version 2\n"
                       ";; All keys relative to \\\\User\\\\.Default\n"
                       "\n"
                       "#arch=win64\n"
                       "\n"
                       "[Software\\\\Corvane\\\\Defaults] 1700000000\n") +
           TEST_TIME + "\"Mode\"=\"Ligth\"\n";
}

void PrefixFixture::SetUp() {
    mScratch.emplace("clean-prefix");
    // A failed assertion leaves SetUp at once. GoogleTest then skips the test body but still runs
    // TearDown, which finds mRoot and both environment lists empty and so has nothing to restore
    // or remove.
    ASSERT_TRUE(mScratch->Ok()) << mScratch->Error();
    mRoot = mScratch->Path();
    mHome = mRoot / "home" / USER;
    mPrefix = mHome / ".wine";

    // The old values are read before the first setenv and copied into strings, since a later
    // setenv may invalidate what getenv returned. A variable set to "" goes into mSavedEnv and
    // comes back as ""; one that was not set goes into mUnsetEnv and is unset again.
    for (const char* name : {"HOME", "WINEPREFIX", "USER", "XDG_CONFIG_HOME"}) {
        if (const char* value = std::getenv(name)) {
            mSavedEnv.emplace_back(name, value);
        } else {
            mUnsetEnv.emplace_back(name);
        }
    }
    setenv("HOME", mHome.c_str(), 1);
    setenv("WINEPREFIX", mPrefix.c_str(), 1);
    setenv("USER", USER, 1);
    // The user's configuration folder is ~/.config, inside the test's HOME.
    unsetenv("XDG_CONFIG_HOME");

    fs::create_directories(mPrefix / "dosdevices");
    // A relative target counts from the folder of the link, so ../drive_c seen from dosdevices is
    // <prefix>/drive_c. The link may be made before its target exists.
    fs::create_symlink("../drive_c", mPrefix / "dosdevices" / "c:");
    for (const char* folder :
         {"windows/system32", "Program Files/Common Files",
          "ProgramData/Microsoft/Windows/Start Menu/Programs",
          "users/tester/AppData/Roaming/Microsoft/Windows/SendTo",
          "users/tester/AppData/Roaming/Microsoft/Windows/Start Menu/Programs",
          "users/tester/AppData/Local", "users/tester/Documents", "users/tester/Desktop",
          "users/Public/Desktop", "users/Public/Documents", "users/Public/Pictures"}) {
        // Missing parents are made as well, so this loop also creates drive_c itself, windows and
        // users/tester.
        fs::create_directories(DriveC() / folder);
    }
    WriteHive("system.reg", SystemReg());
    WriteHive("user.reg", UserReg());
    WriteHive("userdef.reg", UserdefReg());

    // Just the folder is made; the path set next names a file that is not there.
    fs::create_directories(ProgramFile().parent_path());
    winepfx::SetProgramFilePath(winepfx::Utf8ToWide(ProgramFile().string()));
    winepfx::SetProgramArguments({});
    // The lambda reads mServerRunning when it is called, so SetServerRunning takes effect in the
    // middle of a test without installing a new check.
    winepfx::SetServerRunningCheck([this](const fs::path&) { return mServerRunning; });
    winepfx::SetRestartHandler([this](unsigned flags) {
        mRestarts.push_back(flags);
        return winepfx::RestartOutcome{true, L"The Wine prefix was restarted (test)."};
    });
    winepfx::ForgetLoadedHives();
}

// The callbacks are replaced by empty ones first, as they would otherwise keep a pointer to a
// destroyed fixture. The environment comes next, and the folder tree goes last.
void PrefixFixture::TearDown() {
    winepfx::ForgetLoadedHives();
    winepfx::SetRestartHandler({});
    winepfx::SetServerRunningCheck({});
    winepfx::ResetProgramArguments();
    winepfx::SetProgramFilePath({});
    for (const auto& [name, value] : mSavedEnv) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    for (const auto& name : mUnsetEnv) {
        unsetenv(name.c_str());
    }
    if (!mRoot.empty()) {
        // Passing an error code keeps the filesystem calls from throwing out of TearDown when an
        // entry cannot be read or changed.
        std::error_code ignored;
        // Make every folder writable again so a test that locked one does
        // not leave the tree behind.
        for (auto it = fs::recursive_directory_iterator(
                 mRoot, fs::directory_options::skip_permission_denied, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored)) {
            // is_directory follows links, so dosdevices/c: would pass it; the second test keeps
            // the change of rights from reaching a link's target, which may lie outside the tree.
            // The rights are added before increment() enters the folder, in time for its own
            // entries to be visited.
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
            }
        }
        fs::remove_all(mRoot, ignored);
    }
}

// "users\tester" becomes <prefix>/drive_c/users/tester. Case is kept, so the spelling must match
// the disk. The text must not begin with a separator, because appending an absolute path would
// replace the drive_c part.
fs::path PrefixFixture::C(const std::string& relative) const {
    std::string path = relative;
    for (auto& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return DriveC() / path;
}

// Makes the parent folders first and replaces an existing file. The fatal assertion ends just this
// function, so a caller that must stop as well has to check for it.
void PrefixFixture::WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << file;
}

// A file that is missing or cannot be opened gives an empty string, the same as an empty file. Use
// fs::exists where the difference matters.
std::string PrefixFixture::ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void PrefixFixture::MakeFile(const std::string& relativeToC, const std::string& text) {
    WriteText(C(relativeToC), text);
}

void PrefixFixture::MakeDir(const std::string& relativeToC) {
    fs::create_directories(C(relativeToC));
}

// The file is written before the loaded hives are dropped, so a load that follows finds the new
// text.
void PrefixFixture::WriteHive(const std::string& name, const std::string& text) {
    WriteText(mPrefix / name, text);
    winepfx::ForgetLoadedHives();
}

// Reads the file itself, so it shows what has been written to disk and nothing that is still held
// in memory.
std::string PrefixFixture::ReadHive(const std::string& name) const {
    return ReadText(mPrefix / name);
}

void PrefixFixture::SetServerRunning(bool running) {
    mServerRunning = running;
}
