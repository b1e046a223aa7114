// Text conversions of the platform layer: the system code works in wide
// strings, the Linux side in UTF-8 bytes.
#pragma once

#include <string>
#include <string_view>

namespace winepfx {

// Invalid UTF-8 bytes decode one by one as Latin-1, so nothing is lost.
std::wstring Utf8ToWide(std::string_view text);
// Unpaired UTF-16 surrogates (as Wine's registry may hold) become U+FFFD.
std::string WideToUtf8(std::wstring_view text);

// Upper case of ASCII letters only (the tool's own name comparisons).
std::wstring AsciiUpper(std::wstring_view text);
// Case folding for file and registry names, which Windows compares without
// regard to case over the whole of Unicode.
std::wstring FoldCase(std::wstring_view text);
bool EqualNoCase(std::wstring_view a, std::wstring_view b);

} // namespace winepfx
