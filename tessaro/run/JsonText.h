// A text as a JSON string: quoted, with quotes, backslashes and control
// characters escaped. Shared by tessaro-cli's reports and the shop floor's
// messages.
#pragma once

#include <string>

std::string JsonText(const std::string& text);
