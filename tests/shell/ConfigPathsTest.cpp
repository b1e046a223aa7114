// Where the program's files live in the user's configuration folder, and the
// recent-file list kept there.
#include "platform/config/ConfigPaths.h"
#include "platform/window/SettingsStore.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Sets or, for a null value, unsets a variable until the end of the scope, then puts back what was
// there. Objects in one block are undone in reverse order. The environment belongs to the whole
// process, so without this a case would leak into later tests.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // The value is copied because setenv may invalidate the pointer getenv returned. An empty
        // m_old means the variable was not set, which differs from set to an empty string.
        if (const char* old = std::getenv(name))
            m_old = old;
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
    std::optional<std::string> m_old;
};

} // namespace

TEST(ConfigPaths, XdgConfigHomeElseHomeConfig) {
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/xdg-test");
        EXPECT_EQ(platform::ConfigFolder(), std::filesystem::path("/tmp/xdg-test/tessaro"));
        EXPECT_EQ(platform::MonitorSettingsPath().parent_path(), platform::ConfigFolder());
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        // The fallback builds on HOME, so it is fixed too; otherwise the result would depend on
        // who runs the test.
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

// With a limit of four, adding /a to /e leaves /e, /d, /c, /b, and /a falls off. Adding /c again
// moves it to the front instead of listing it twice: /c, /e, /d, /b.
TEST(SettingsStore, RecentFilesKeepFourNewestFirstAcrossRuns) {
    const TempDir temp;
    const std::filesystem::path folder = temp.Path();
    // The "sub" folder does not exist yet, so Load must accept a missing file and Save must create
    // the folder.
    const auto file = folder / "sub" / "settings.ini";
    {
        platform::SettingsStore store("Local AppWizard-Generated Applications", "Glimra Tavren", 4,
                                      file);
        store.Load();
        EXPECT_TRUE(store.RecentFiles().empty());
        for (const char* path : {"/a", "/b", "/c", "/d", "/e", "/c"})
            store.AddRecentFile(path);
        EXPECT_TRUE(store.Save());
    }
    // A second store on the same file stands for the next run; it can know the list only from what
    // was saved.
    platform::SettingsStore again("Local AppWizard-Generated Applications", "Glimra Tavren", 4,
                                  file);
    again.Load();
    const std::vector<std::string> expected = {"/c", "/e", "/d", "/b"};
    EXPECT_EQ(again.RecentFiles(), expected);
}
