// Command-line switches: "-NAME" or "/NAME", matched by prefix and without
// regard to case of ASCII letters ("/logfile" counts as the switch "LOG").
#pragma once

#include <string>

bool HasSwitch(const std::wstring& aName);
