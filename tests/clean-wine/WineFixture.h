// The fixture of the wine group: a copy of the prefix that Wine made (test
// clean-wine-prefix) in the test's own temporary folder, its user folders
// linked into the test's own HOME, HOME and WINEPREFIX pointing there, the
// engine's program file in <root>/bin with its log switched on, and every
// dialog recorded (a question is answered by answerYes). Wine's commands run
// there without a display. Everything is restored and removed when the test
// ends, after the prefix's server has stopped.
#pragma once

#include "WineTestSupport.h"
#include "scratch/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace winetest {

struct Outcome {
    int status = -1;
    std::string output; // standard output, with standard error unless kept apart
    std::string error;  // standard error when kept apart
};

// How a command's standard output and error are caught.
enum class Streams { Together, Apart };

// What the test's home folder starts with.
enum class HomeStart {
    Empty,        // nothing: Wine's links into it find no folders there
    TemplateCopy, // what the home folder held when Wine made the prefix
};

class WineFixture : public ::testing::Test {
protected:
    // scratchName names the temporary folder ("clean-wine-XXXXXX").
    explicit WineFixture(std::string scratchName, HomeStart home = HomeStart::Empty);

    void SetUp() override;
    void TearDown() override;

    std::filesystem::path Root() const { return mRoot; }
    std::filesystem::path Prefix() const { return mRoot / "prefix"; }
    std::filesystem::path Home() const { return mRoot / "home"; }
    std::filesystem::path ProgramFile() const { return mRoot / "bin" / "clean"; }
    // A file beside the program: its configuration and log.
    std::filesystem::path Beside(const std::string& name) const {
        return ProgramFile().parent_path() / name;
    }
    // A path below drive_c from a Windows path below C:\ ("Temp\a.vtmp").
    std::filesystem::path C(const std::string& relative) const;

    // A shell command in the test's folder with the prefix's environment.
    Outcome Shell(const std::string& command, Streams streams = Streams::Together) const;
    // Wine's own view of the registry.
    bool KeyExists(const std::string& key) const;
    bool ValueExists(const std::string& key, const std::string& name) const;
    // Waits until the prefix's server has ended and written its registry.
    void WaitForServer() const;

    // The hive files by name (system.reg, user.reg, userdef.reg), whole.
    std::map<std::string, std::string> Hives() const;

    // The built program copied to ProgramFile(), the configuration beside it.
    void PlaceProgram(const std::string& config) const;
    // The program at ProgramFile() run with /PREVIEW.
    Outcome Preview(Streams streams = Streams::Together) const;

    // Runs the engine on the configuration; gives the log's lines between
    // its begin and end lines.
    std::vector<std::string> RunClean(const std::string& config);
    std::vector<std::string> LogBody() const;

    std::vector<std::string> dialogs;
    bool answerYes = false;

private:
    std::string mScratchName;
    HomeStart mHomeStart;
    std::optional<ScratchFolder> mScratch;
    std::filesystem::path mRoot;
    std::vector<std::pair<std::string, std::optional<std::string>>> mSavedEnv;
};

} // namespace winetest
