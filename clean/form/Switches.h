// The switches clean knows. An argument that starts with "/" or "-" and is
// none of them is an error: a mistyped "/PREVEIW" must not run the real
// clean-up. The long forms ("--preview") are checked by the option reader.
#pragma once

#include <string>
#include <vector>

// The "/" and "-" arguments that begin with no known switch name, in order
// ("/LOGFILE" counts as "/LOG", as the switches are matched by prefix).
std::vector<std::wstring> UnknownSwitches();

// The error for the first of them: the switch named, the nearest known one
// when it looks mistyped, and every known switch.
std::wstring UnknownSwitchMessage(const std::wstring& aSwitch);
