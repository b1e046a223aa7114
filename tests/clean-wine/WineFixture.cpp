/*
 * Gives each test its own copy of a ready-made Wine prefix and home folder, points this process
 * and the engine in it there, and undoes that afterwards. RunClean runs the engine inside the test
 * process and reads its log, while Preview and the registry queries go through Shell, which starts
 * real commands and catches their output in files. Both ways share the folders below mRoot. Wine
 * commands can leave a server running, and the engine refuses to run beside one, so WaitForServer
 * belongs between a query and the next run.
 */
#include "WineFixture.h"

#include "engine/Clean.h"
#include "engine/Dialogs.h"
#include "platform/ProgramInfo.h"
#include "platform/Registry.h"
#include "platform/Text.h"

#include <cstdlib>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace winetest {

namespace {

const fs::path TEST_TEMPLATE = WINE_TEMPLATE;

} // namespace

WineFixture::WineFixture(std::string scratchName, HomeStart home)
    : mScratchName(std::move(scratchName)), mHomeStart(home) {}

void WineFixture::SetUp() {
    ASSERT_TRUE(fs::exists(TEST_TEMPLATE / "ready"))
        << "the prefix was not made: " << TEST_TEMPLATE;
    mScratch.emplace(mScratchName);
    ASSERT_TRUE(mScratch->Ok()) << mScratch->Error();
    mRoot = mScratch->Path();
    // Links are copied as links. Otherwise the copy would follow the prefix's drive Z:, which
    // leads to "/", and take in the whole file system.
    const auto tree = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
    fs::copy(TEST_TEMPLATE / "prefix", Prefix(), tree);
    if (mHomeStart == HomeStart::TemplateCopy)
        fs::copy(TEST_TEMPLATE / "home", Home(), tree);
    else
        fs::create_directories(Home());
    // Wine linked the user's folders that the home folder lacked to the
    // template's HOME: here they lead into this test's HOME instead.
    const std::string oldHome = (TEST_TEMPLATE / "home").string();
    for (const auto& entry : fs::recursive_directory_iterator(Prefix() / "drive_c" / "users")) {
        if (!entry.is_symlink())
            continue;
        const std::string target = fs::read_symlink(entry.path()).string();
        if (target.rfind(oldHome, 0) == 0) {
            fs::remove(entry.path());
            // The part after the old home folder is kept: a link to it becomes one to Home(), a
            // link to its subfolder "x" one to Home()/x.
            fs::create_directory_symlink(Home().string() + target.substr(oldHome.size()),
                                         entry.path());
        }
    }
    // Saved before the changes below. An unset variable is kept apart from an empty one, so
    // TearDown can unset it again.
    for (const char* name : {"HOME", "WINEPREFIX", "XDG_CONFIG_HOME", "PATH"}) {
        const char* value = std::getenv(name);
        mSavedEnv.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("HOME", Home().c_str(), 1);
    setenv("WINEPREFIX", Prefix().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    fs::create_directories(ProgramFile().parent_path());
    winepfx::SetProgramFilePath(winepfx::Utf8ToWide(ProgramFile().string()));
    winepfx::SetProgramArguments({L"/LOG"});
    // The engine runs in this process, so hives loaded for an earlier test must not be taken for
    // those of this prefix.
    winepfx::ForgetLoadedHives();
    // The hook holds a pointer to this fixture, so TearDown must take it out before the object is
    // gone.
    SetDialogHook([this](const DialogRequest& request) {
        dialogs.push_back(winepfx::WideToUtf8(request.text));
        if (request.buttons != DialogButtons::YesNo)
            return DialogAnswer::Ok;
        return answerYes ? DialogAnswer::Yes : DialogAnswer::No;
    });
}

void WineFixture::TearDown() {
    // The server is stopped and waited for first, or it could still write into the folder being
    // removed. GoogleTest calls TearDown after a failed SetUp too, hence the check for an empty
    // root.
    if (!mRoot.empty())
        Shell("wineserver -k >/dev/null 2>&1; wineserver -w");
    SetDialogHook({});
    winepfx::ForgetLoadedHives();
    winepfx::ResetProgramArguments();
    winepfx::SetProgramFilePath({});
    for (const auto& [name, value] : mSavedEnv) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    if (!mRoot.empty()) {
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }
}

fs::path WineFixture::C(const std::string& relative) const {
    std::string path = relative;
    for (auto& c : path)
        if (c == '\\')
            c = '/';
    return Prefix() / "drive_c" / path;
}

Outcome WineFixture::Shell(const std::string& command, Streams streams) const {
    const fs::path out = mRoot / "shell-output.txt";
    const fs::path err = mRoot / "shell-error.txt";
    const std::string redirect = streams == Streams::Apart ? " 2>" + Quote(err.string()) : " 2>&1";
    // The variables are set for the command alone. The redirection of standard error comes after
    // that of standard output, as "2>&1" follows wherever output goes at that moment.
    const std::string line =
        "cd " + Quote(mRoot.string()) +
        " && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME HOME=" + Quote(Home().string()) +
        " WINEPREFIX=" + Quote(Prefix().string()) +
        " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' sh -c " + Quote(command) + " >" +
        Quote(out.string()) + redirect;
    const int status = std::system(line.c_str());
    Outcome outcome;
    // A command ended by a signal has no exit code and gives -1, which no test takes for success.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.output = ReadText(out);
    if (streams == Streams::Apart)
        outcome.error = ReadText(err);
    std::error_code ignored;
    fs::remove(out, ignored);
    fs::remove(err, ignored);
    return outcome;
}

// Any failure of the command reads as "no such key", so an expected absence means more beside a
// key that is found.
bool WineFixture::KeyExists(const std::string& key) const {
    return Shell("wine reg query " + Quote(key)).status == 0;
}

bool WineFixture::ValueExists(const std::string& key, const std::string& name) const {
    return Shell("wine reg query " + Quote(key) + " /v " + Quote(name)).status == 0;
}

void WineFixture::WaitForServer() const {
    ASSERT_EQ(Shell("wineserver -w").status, 0);
}

std::map<std::string, std::string> WineFixture::Hives() const {
    std::map<std::string, std::string> hives;
    for (const char* hive : {"system.reg", "user.reg", "userdef.reg"})
        hives[hive] = ReadText(Prefix() / hive);
    return hives;
}

void WineFixture::PlaceProgram(const std::string& config) const {
    fs::copy_file(fs::path(BIN_DIR) / "clean", ProgramFile(), fs::copy_options::overwrite_existing);
    WriteText(Beside("clean.ini"), config);
}

Outcome WineFixture::Preview(Streams streams) const {
    return Shell(Quote(ProgramFile().string()) + " /PREVIEW", streams);
}

std::vector<std::string> WineFixture::RunClean(const std::string& config) {
    WriteText(Beside("clean.ini"), config);
    {
        HClean clean;
        clean.Execute();
    }
    return LogBody();
}

std::vector<std::string> WineFixture::LogBody() const {
    const std::vector<std::string> lines = Lines(ReadText(Beside("clean.log")));
    EXPECT_GE(lines.size(), 2u);
    // With a single line, begin() + 1 would lie beyond end() - 1 and the range would be invalid.
    if (lines.size() < 2)
        return {};
    return {lines.begin() + 1, lines.end() - 1};
}

} // namespace winetest
