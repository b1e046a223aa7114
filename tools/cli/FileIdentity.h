// Whether two paths the user gave name one file.
#pragma once

#include <string>

// True when both paths name the same existing file.
bool IsSameFile(const std::string& a, const std::string& b);
