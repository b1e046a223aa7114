// Text conversions of the platform layer: the system code works in wide
// strings, the Linux side in UTF-8 bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace winepfx {

// The one UTF-8 decoder of the tool. NextUtf8CodePoint decodes the sequence
// at text[at] and moves `at` past it; it gives nothing and leaves `at` as it
// was when the bytes there are no well-formed sequence (cut off, overlong,
// a surrogate, beyond U+10FFFF, a stray continuation byte).
std::optional<char32_t> NextUtf8CodePoint(std::string_view text, std::size_t& at);

enum class Utf8Mode {
    Strict,  // any malformed sequence fails the whole text
    Lenient, // a malformed byte decodes alone as Latin-1, so nothing is lost
};
std::optional<std::wstring> DecodeUtf8(std::string_view text, Utf8Mode mode);
// DecodeUtf8 in the lenient mode.
std::wstring Utf8ToWide(std::string_view text);
// UTF-16 code units to wide characters; surrogate pairs are joined,
// unpaired surrogates kept as they are.
std::wstring Utf16ToWide(std::u16string_view units);

// Unpaired UTF-16 surrogates (as Wine's registry may hold) become U+FFFD.
std::string WideToUtf8(std::wstring_view text);

// Upper case of ASCII letters only (the tool's own name comparisons, and
// the ASCII part of FoldCase).
constexpr wchar_t AsciiUpperChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}
std::wstring AsciiUpper(std::wstring_view text);
// Without the blanks and control characters at both ends, as the tool trims
// names, fields and values.
std::wstring TrimBlanks(std::wstring_view text);
bool EqualAsciiNoCase(std::wstring_view a, std::wstring_view b);
// Case folding for file and registry names, which Windows compares without
// regard to case over the whole of Unicode.
std::wstring FoldCase(std::wstring_view text);
bool EqualNoCase(std::wstring_view a, std::wstring_view b);

} // namespace winepfx
