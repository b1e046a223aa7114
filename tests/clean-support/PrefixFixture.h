// A small Wine prefix built in a temporary folder, for the tests of clean
// (library clean_test_prefix, shared by the support and the engine tests).
//
// The prefix has system.reg, user.reg and userdef.reg in Wine's format with
// the shell folders, program folders and a few classes, a drive_c tree
// with the folders those values name, and dosdevices/c: as a relative link
// to ../drive_c. While a PrefixFixture lives, HOME and WINEPREFIX point
// into it (XDG_CONFIG_HOME is unset, so ~/.config is the test's too), the Wine-server check answers
// "not running" (see SetServerRunning), restart requests are recorded instead of sent, and the
// program's file is <root>/bin/clean (see ProgramFile). Everything is restored and removed when it
// ends.
#pragma once

#include "scratch/ScratchFolder.h"

#include <optional>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class PrefixFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    static constexpr const char* USER = "tester";

    const std::filesystem::path& Root() const { return mRoot; }     // temporary folder
    const std::filesystem::path& Prefix() const { return mPrefix; } // <root>/home/tester/.wine
    const std::filesystem::path& Home() const { return mHome; }     // <root>/home/tester
    std::filesystem::path DriveC() const { return mPrefix / "drive_c"; }
    // <root>/bin/clean; its folder holds the program's configuration.
    std::filesystem::path ProgramFile() const { return mRoot / "bin" / "clean"; }

    // A path below drive_c from a Windows path below C:\ ("users\tester").
    std::filesystem::path C(const std::string& relative) const;

    static void WriteText(const std::filesystem::path& file, const std::string& text);
    static std::string ReadText(const std::filesystem::path& file);
    void MakeFile(const std::string& relativeToC, const std::string& text = "x");
    void MakeDir(const std::string& relativeToC);

    // Replaces one hive (system.reg, user.reg, userdef.reg) by the text.
    void WriteHive(const std::string& name, const std::string& text);
    std::string ReadHive(const std::string& name) const;
    // The standard hives the fixture writes.
    static std::string SystemReg();
    static std::string UserReg();
    static std::string UserdefReg();

    // What the Wine-server check answers from now on.
    void SetServerRunning(bool running);
    // Flags of every restart request made so far.
    const std::vector<unsigned>& RestartRequests() const { return mRestarts; }

private:
    std::optional<ScratchFolder> mScratch;
    std::filesystem::path mRoot;
    std::filesystem::path mHome;
    std::filesystem::path mPrefix;
    std::vector<std::pair<std::string, std::string>> mSavedEnv;
    std::vector<std::string> mUnsetEnv;
    std::vector<unsigned> mRestarts;
    bool mServerRunning = false;
};
