// Command-line switches: "-NAME" or "/NAME", matched by prefix and without
// regard to case of ASCII letters ("/logfile" counts as the switch "LOG").
// The Linux form "--name" (lower case, whole word) counts as well.
//
// One option takes a value, the configuration file: "--config FILE",
// "--config=FILE" or "/CONFIG=FILE" ("-CONFIG=FILE", any letter case). The
// FILE after "--config" is never taken for a switch.
#pragma once

#include <optional>
#include <string>
#include <vector>

bool HasSwitch(const std::wstring& aName);

// The program's arguments with the FILE after "--config" left out: those
// that may be switches or options.
std::vector<std::wstring> OptionArguments();

// The configuration file the command line names; an empty text when
// "--config" ends the command line without its file; nothing when no
// configuration is named. With several, the last one counts.
std::optional<std::wstring> ConfigOption();

// The long options clean knows: the switches in their Linux form, --help,
// --version and --config.
inline constexpr const wchar_t* CLI_LONG_OPTIONS[] = {
    L"--preview", L"--log", L"--zip", L"--unzip", L"--help", L"--version", L"--config"};

// The arguments that start with "--" and are none of CLI_LONG_OPTIONS (nor
// "--config=FILE", nor the FILE after "--config").
std::vector<std::wstring> UnknownLongOptions();
