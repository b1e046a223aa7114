// The subcommands of tessaro-cli. Each lives in a file of its own and is
// listed once in the table of main.cpp.
#pragma once

#include <string>
#include <vector>

// Exit status: 0 done; 2 not done, with one line on standard error saying
// why: a command line it cannot take (the usage follows), an input it
// refuses, or an output it cannot write (standard output included).
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_USAGE = 2;
inline constexpr int EXIT_REFUSED = 2;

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
int RunExport(const std::vector<std::string>& args);
int RunThumbnail(const std::vector<std::string>& args);
int RunHistory(const std::vector<std::string>& args);
int RunShop(const std::vector<std::string>& args);

// Takes the flag out of `args`: true when it was there once, false when it
// was not; nullopt-like -1 when it was given more than once.
int TakeFlag(std::vector<std::string>& args, const std::string& flag);
inline constexpr const char* OPTION_ACCEPT_UNTERMINATED = "--accept-unterminated";

// One line on standard error: "tessaro-cli: <text>".
void ReportError(const std::string& text);
int UsageError(const CliCommand& command);
const CliCommand* FindCommand(const std::string& name);
