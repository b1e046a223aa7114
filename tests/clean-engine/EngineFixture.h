// The engine's tests run on a Wine prefix in a temporary folder, with the
// program's file in <root>/bin, its arguments set by the test and every
// message box answered by the test.
#pragma once

#include "engine/Clean.h"
#include "engine/Dialogs.h"
#include "PrefixFixture.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

class EngineFixture : public PrefixFixture {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    std::filesystem::path ProgramFolder() const { return ProgramFile().parent_path(); }
    std::filesystem::path ProgramSibling(const std::string& extension) const;

    void SetArguments(std::vector<std::wstring> arguments);
    void WriteConfig(const std::string& text) const;
    // Writes the configuration compressed as clean.nin (and no clean.ini).
    void WritePackedConfig(const std::string& text) const;

    // Appends blocks to a hive the fixture wrote.
    void AppendToHive(const std::string& hive, const std::string& blocks);

    // The log's lines between its begin and end lines; checks both.
    std::vector<std::string> LogBody(const std::string& logName = "clean.log") const;

    // Every regular file and link below the root, outside the program's
    // folder, with its content.
    std::map<std::string, std::string> Snapshot() const;

    // Message boxes shown so far, and the answers the next ones get.
    std::vector<DialogRequest> dialogs;
    std::deque<DialogAnswer> answers;
    // Called as each box is shown, before it is answered.
    std::function<void()> onDialog;
};

std::string Narrow(const std::wstring& text);
