// Command-line switches: "-NAME" or "/NAME", matched by prefix and without
// regard to case of ASCII letters ("/logfile" counts as the switch "LOG").
// The Linux form "--name" (lower case, whole word) counts as well.
#pragma once

#include <string>
#include <vector>

bool HasSwitch(const std::wstring& aName);

// The long options clean knows: the switches in their Linux form, --help and
// --version.
inline constexpr const wchar_t* kLongOptions[] = {L"--preview", L"--log",  L"--zip",
                                                  L"--unzip",   L"--help", L"--version"};

// The arguments that start with "--" and are none of kLongOptions.
std::vector<std::wstring> UnknownLongOptions();
