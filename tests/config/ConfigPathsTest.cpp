// Where the program's files live in the user's configuration folder, and the
// recent-file list kept there.
#include "platform/config/ConfigPaths.h"
#include "platform/config/MachineLineFile.h"
#include "platform/window/SettingsStore.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Checks how the configuration folder follows from the environment, then writes settings and the
// machine-line choice to disk and reads them back. The path test changes process-wide variables
// through ScopedEnv, which puts the earlier state back at the end of its scope, so later tests
// don't inherit it. The other tests pass explicit files inside a TempDir and leave the environment
// alone.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // Copied before the change below, since setenv and unsetenv may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv(name))
            m_old = old;
        // A null value removes the variable, which is not the same as setting it to an empty
        // string.
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    // Empty when the variable was not set at all; a variable set to "" is held as an empty string
    // and restored as such.
    std::optional<std::string> m_old;
};

} // namespace

TEST(ConfigPaths, XdgConfigHomeElseHomeConfig) {
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/xdg-test");
        EXPECT_EQ(platform::ConfigFolder(), std::filesystem::path("/tmp/xdg-test/tessaro"));
        EXPECT_EQ(platform::MonitorSettingsPath().parent_path(), platform::ConfigFolder());
        EXPECT_EQ(platform::MachineLinePath(),
                  std::filesystem::path("/tmp/xdg-test/tessaro/machine-line"));
    }
    {
        // Removed outright, so the HOME fallback is reached even where the test runner has this
        // variable set.
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", "/home/operator");
        EXPECT_EQ(platform::ConfigFolder(),
                  std::filesystem::path("/home/operator/.config/tessaro"));
    }
    {
        // A relative XDG value is not to be used.
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative");
        ScopedEnv home("HOME", "/home/operator");
        EXPECT_EQ(platform::ConfigFolder(),
                  std::filesystem::path("/home/operator/.config/tessaro"));
    }
}

TEST(SettingsStore, RecentFilesKeepFourNewestFirstAcrossRuns) {
    const TempDir temp;
    const std::filesystem::path folder = temp.Path();
    // The test does not create "sub": Load meets a missing file and Save has to make the folder.
    const auto file = folder / "sub" / "settings.ini";
    {
        platform::SettingsStore store("Local AppWizard-Generated Applications", "Glimra Tavren", 4,
                                      file);
        store.Load();
        EXPECT_TRUE(store.RecentFiles().empty());
        // With a limit of 4, the fifth path pushes out /a, leaving /e, /d, /c, /b. The second /c
        // moves to the front instead of being added twice, so /b stays.
        for (const char* path : {"/a", "/b", "/c", "/d", "/e", "/c"})
            store.AddRecentFile(path);
        EXPECT_TRUE(store.Save());
    }
    // The first store is gone by now, so this one has to get the list from the file.
    platform::SettingsStore again("Local AppWizard-Generated Applications", "Glimra Tavren", 4,
                                  file);
    again.Load();
    const std::vector<std::string> expected = {"/c", "/e", "/d", "/b"};
    EXPECT_EQ(again.RecentFiles(), expected);
}

// The chosen line survives the program: written whole into a folder made
// for it, read back; anything that is not one absolute path reads as no
// choice at all.
TEST(MachineLineFile, ChoiceIsKeptAndReadBack) {
    const TempDir temp;
    const std::filesystem::path file =
        std::filesystem::path(temp.Path()) / "tessaro" / "machine-line";
    EXPECT_EQ(platform::ReadMachineLineChoice(file), "");
    std::string error;
    ASSERT_TRUE(
        platform::WriteMachineLineChoice(file, "/dev/serial/by-id/usb-FTDI-if00-port0", error))
        << error;
    EXPECT_EQ(platform::ReadMachineLineChoice(file), "/dev/serial/by-id/usb-FTDI-if00-port0");
    // Shorter than the path before it, so any remainder of the old content would show in the next
    // read.
    ASSERT_TRUE(platform::WriteMachineLineChoice(file, "/dev/pts/4", error)) << error;
    EXPECT_EQ(platform::ReadMachineLineChoice(file), "/dev/pts/4");
    EXPECT_EQ(ListFolder(file.parent_path().string()), std::vector<std::string>{"machine-line"})
        << "no working file is left behind";

    // Empty, relative and broken by a line end: each is refused, and the earlier choice must
    // survive the attempt.
    for (const char* refused : {"", "ttyUSB0", "/dev/tty\nUSB0"}) {
        EXPECT_FALSE(platform::WriteMachineLineChoice(file, refused, error)) << refused;
        EXPECT_EQ(platform::ReadMachineLineChoice(file), "/dev/pts/4") << refused;
    }
    // Written directly, past the writer's checks. In the second content a valid path stands on the
    // second line, and it must not be picked up.
    for (const char* content : {"", "\n/dev/ttyUSB0\n", "ttyUSB0\n"}) {
        WriteWholeFile(file.string(),
                       Bytes(content, content + std::char_traits<char>::length(content)));
        EXPECT_EQ(platform::ReadMachineLineChoice(file), "") << content;
    }
}

TEST(MachineLineFile, AChoiceThatCannotBeWrittenSaysWhyAndKeepsTheOldOne) {
    const TempDir temp;
    // The configuration folder's place is taken by a file.
    WriteWholeFile(temp.File("tessaro"), Bytes{'x'});
    // The parent of this path is a regular file, so the folder cannot be made, whatever the user's
    // permissions.
    const std::filesystem::path file =
        std::filesystem::path(temp.Path()) / "tessaro" / "machine-line";
    std::string error;
    EXPECT_FALSE(platform::WriteMachineLineChoice(file, "/dev/ttyUSB0", error));
    // The message has to name the path that is in the way.
    EXPECT_NE(error.find(temp.File("tessaro")), std::string::npos) << error;
    EXPECT_EQ(ReadWholeFile(temp.File("tessaro")), Bytes{'x'});
}
