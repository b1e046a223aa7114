// The subcommands of tessaro-cli. Each lives in a file of its own and is
// listed once in the table of main.cpp.
#pragma once

#include <string>
#include <vector>

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_USAGE = 1;
inline constexpr int EXIT_REFUSED = 2; // the input or the output could not be used

struct CliCommand {
    const char* name;
    const char* usage; // arguments after the name
    const char* summary;
    int (*run)(const std::vector<std::string>& args);
};

int RunCompile(const std::vector<std::string>& args);
int RunInfo(const std::vector<std::string>& args);
int RunRepeat(const std::vector<std::string>& args);
int RunPackets(const std::vector<std::string>& args);
int RunPreview(const std::vector<std::string>& args);

// One line on standard error: "tessaro-cli: <text>".
void ReportError(const std::string& text);
int UsageError(const CliCommand& command);
const CliCommand* FindCommand(const std::string& name);
