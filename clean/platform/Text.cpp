/*
 * Converts between UTF-8 bytes, UTF-16 units and wide strings, and trims, folds and compares
 * names. Both UTF-8 decoding modes run through NextUtf8CodePoint, and encoding ends in AppendUtf8.
 * A decoded code point goes into a single wchar_t, which relies on the 32-bit wchar_t of Linux.
 * Case mapping turns one character into one character, so the comparisons can reject unequal
 * lengths first. Apart from the folding locale, which is created once, nothing is kept between
 * calls.
 */
#include "platform/Text.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace winepfx {

// The lead byte gives the length and the first payload bits, and each continuation byte adds six
// more: E2 82 AC goes 0x2, 0x82, 0x20AC. `at` moves only on the two successful returns, which the
// lenient decoder relies on.
std::optional<char32_t> NextUtf8CodePoint(std::string_view text, std::size_t& at) {
    if (at >= text.size()) {
        return std::nullopt;
    }
    const auto b0 = static_cast<unsigned char>(text[at]);
    if (b0 < 0x80) {
        ++at;
        return b0;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        cp = b0 & 0x07;
    } else {
        return std::nullopt;
    }
    // `at` is below the size here, so the subtraction cannot wrap; the check keeps the loop below
    // inside the text.
    if (length > text.size() - at) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[at + k]);
        if ((b & 0xC0) != 0x80) {
            return std::nullopt;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Indexed by sequence length: the smallest value that needs that many bytes. C0 80 yields 0,
    // which is below 0x80, and is rejected as overlong.
    static constexpr char32_t TEXT_MINIMUM[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < TEXT_MINIMUM[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return std::nullopt;
    }
    at += length;
    return cp;
}

std::optional<std::wstring> DecodeUtf8(std::string_view text, Utf8Mode mode) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (const auto cp = NextUtf8CodePoint(text, i)) {
            out.push_back(static_cast<wchar_t>(*cp));
        } else if (mode == Utf8Mode::Strict) {
            return std::nullopt;
        } else {
            // The failed decode left `i` in place, so it must advance here or the loop would not
            // end. C3 28 becomes U+00C3, and then 28 decodes normally as "(".
            out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(text[i++])));
        }
    }
    return out;
}

std::wstring Utf8ToWide(std::string_view text) {
    // Lenient decoding has no failing return, so the optional holds a value.
    return *DecodeUtf8(text, Utf8Mode::Lenient);
}

std::wstring Utf16ToWide(std::u16string_view units) {
    std::wstring out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(static_cast<wchar_t>(cp));
    }
    return out;
}

// Expects a code point up to 0x10FFFF that is no surrogate; WideToUtf8 replaces the others before
// it calls this.
static void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string WideToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto cp = static_cast<char32_t>(text[i]);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
            const auto low = static_cast<char32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // This test must follow the joining above, so that it meets only surrogates without a
        // partner; UTF-8 has no valid form for them.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::wstring AsciiUpper(std::wstring_view text) {
    std::wstring out(text);
    for (auto& c : out) {
        c = AsciiUpperChar(c);
    }
    return out;
}

std::wstring TrimBlanks(std::wstring_view text) {
    const auto blank = [](wchar_t c) { return c <= L' '; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    // The bound on `first` makes a text of nothing but blanks come out empty.
    while (last > first && blank(text[last - 1]))
        --last;
    return std::wstring(text.substr(first, last - first));
}

bool EqualAsciiNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpperChar(a[i]) != AsciiUpperChar(b[i])) {
            return false;
        }
    }
    return true;
}

// Folding with a fixed UTF-8 locale, so the result does not depend on the
// process locale.
static locale_t FoldLocale() {
    // Created on first use and kept for the life of the process. It is null when the system cannot
    // supply the locale.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return locale;
}

static wchar_t FoldChar(wchar_t c, locale_t locale) {
    if (c < 0x80) {
        return AsciiUpperChar(c);
    }
    // Without the locale only ASCII letters fold, and other characters have to match exactly.
    if (locale == static_cast<locale_t>(nullptr)) {
        return c;
    }
    return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), locale));
}

std::wstring FoldCase(std::wstring_view text) {
    std::wstring out(text);
    const locale_t locale = FoldLocale();
    for (auto& c : out) {
        c = FoldChar(c, locale);
    }
    return out;
}

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    const locale_t locale = FoldLocale();
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Equal characters skip the folding, so the locale call is made only where the texts
        // differ.
        if (a[i] != b[i] && FoldChar(a[i], locale) != FoldChar(b[i], locale)) {
            return false;
        }
    }
    return true;
}

} // namespace winepfx
