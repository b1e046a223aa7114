/*
 * Parses INI text into sections and entries in file order and answers look-ups from that result.
 * The public readers pass through Refresh, which parses a file-backed object again when the file
 * has changed; text given to FromText is parsed once. Look-ups ignore the case of ASCII letters
 * and take the first match. Because a new parse clears the stored sections, pointers and
 * references into them last only until a later read reloads the file.
 */
#include "support/IniFile.h"

#include "platform/Text.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace {

// Windows-1252 code points for the bytes 0x80..0x9F; the rest of the page
// equals Latin-1.  Undefined bytes map to themselves, as the system does.
constexpr char16_t CP1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Narrower than winepfx::TrimBlanks, which also cuts the other control characters.
bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

// Returns a view into the caller's characters, which must outlive it.
std::wstring_view Trim(std::wstring_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// UTF-16 text after its byte-order mark (little- or big-endian); a lone
// last byte is dropped.
std::wstring DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // After a little-endian mark the bytes 41 00 give 0x0041; big-endian text holds the same
        // unit as 00 41.
        units.push_back(
            static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first)));
    }
    return winepfx::Utf16ToWide(units);
}

} // namespace

// Byte-order marks decide first, then strict UTF-8, and last Windows-1252. That order is needed
// because the last step accepts any byte. A single malformed sequence sends the whole text to
// Windows-1252, where 80 becomes U+20AC and E9 becomes U+00E9.
std::wstring IniFile::DecodeText(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE"))
        return DecodeUtf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF"))
        return DecodeUtf16(bytes.substr(2), true);
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    if (auto text = winepfx::DecodeUtf8(bytes, winepfx::Utf8Mode::Strict))
        return *std::move(text);
    std::wstring text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
        // miss the table range.
        const auto b = static_cast<unsigned char>(c);
        text.push_back(b >= 0x80 && b < 0xA0 ? static_cast<wchar_t>(CP1252_HIGH[b - 0x80])
                                             : static_cast<wchar_t>(b));
    }
    return text;
}

IniFile::IniFile(std::filesystem::path fileName)
    : mFileName(std::move(fileName)), mFromFile(true) {}

IniFile IniFile::FromText(std::string_view bytes) {
    IniFile ini;
    ini.Parse(bytes);
    ini.mLoaded = true;
    return ini;
}

// Replaces the stored sections and problems completely. It is const because the const readers call
// it through Refresh, so a read may change the stored state.
void IniFile::Parse(std::string_view bytes) const {
    mSections.clear();
    mProblems.clear();
    const std::wstring text = DecodeText(bytes);

    Section* current = nullptr; // lines before the first section belong to none
    std::size_t pos = 0;
    std::size_t lineNumber = 0;
    // The last line sets `pos` to size + 1, which ends the loop. Empty text still makes one pass,
    // with an empty line.
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of(L"\r\n", pos);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring_view line = Trim(std::wstring_view(text).substr(pos, end - pos));
        // CR LF, LF and a lone CR each end one line.
        pos = end + (end + 1 < text.size() && text[end] == L'\r' && text[end + 1] == L'\n' ? 2 : 1);
        ++lineNumber;

        if (line.empty())
            continue;
        if (line.front() == L'[') {
            // Only the text up to the first "]" names the section: "[ Macros ] x" is named
            // "Macros", while the full line is kept beside it. A repeated header starts a separate
            // section.
            const std::size_t close = line.find(L']');
            if (close != std::wstring_view::npos) {
                mSections.push_back({std::wstring(Trim(line.substr(1, close - 1))),
                                     {},
                                     lineNumber,
                                     std::wstring(line)});
                // Taken anew after each push_back, since growing the vector may move the sections
                // and invalidate the old pointer.
                current = &mSections.back();
                continue;
            }
            // There is no `continue` here: the unclosed header goes on as an ordinary line of the
            // current section, or is dropped if no section has begun.
            mProblems.push_back({lineNumber, ProblemKind::UnclosedHeader, std::wstring(line)});
        }
        if (current == nullptr)
            continue;
        // Only a leading semicolon makes a comment; one further along belongs to the name or
        // value.
        if (line.front() == L';')
            continue;
        Entry entry;
        entry.line = lineNumber;
        entry.text = std::wstring(line);
        // The first "=" divides the line, so "a=b=c" is the name "a" with the value "b=c".
        const std::size_t eq = line.find(L'=');
        if (eq == std::wstring_view::npos) {
            // The line still becomes an entry, with an empty value: ValueExists finds it, and
            // ReadString returns its empty value instead of the default.
            entry.name = std::wstring(line);
            // A line starting with "[" was already reported above as an unclosed header and is not
            // reported twice.
            if (line.front() != L'[')
                mProblems.push_back({lineNumber, ProblemKind::MissingEquals, std::wstring(line)});
        } else {
            entry.name = std::wstring(Trim(line.substr(0, eq)));
            std::wstring_view value = Trim(line.substr(eq + 1));
            // Removes one matching pair of quotes after trimming, so blanks inside the quotes
            // survive. The size test keeps a lone quote from counting as both ends.
            if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            // The limit counts the characters left after the quotes are gone; `text` keeps the
            // uncut line.
            entry.value = std::wstring(value.substr(0, MAX_VALUE_LENGTH));
        }
        current->entries.push_back(std::move(entry));
    }
}

const std::vector<IniFile::Problem>& IniFile::Problems() const {
    Refresh();
    return mProblems;
}

const std::vector<IniFile::Section>& IniFile::Sections() const {
    Refresh();
    return mSections;
}

// Runs before each look-up, so edits to the file are seen without an explicit reload. It compares
// presence, size and write time with those of the last parse, not the contents.
void IniFile::Refresh() const {
    if (!mFromFile)
        return;
    std::error_code ec;
    const auto size = std::filesystem::file_size(mFileName, ec);
    const bool present = !ec;
    const auto time = present ? std::filesystem::last_write_time(mFileName, ec)
                              : std::filesystem::file_time_type{};
    if (mLoaded && present == mLoadedPresent && size == mLoadedSize && time == mLoadedTime)
        return;

    // A file that is missing or cannot be opened leaves this empty, which parses to no sections,
    // so look-ups then fall back to their defaults.
    std::string bytes;
    if (present) {
        std::ifstream in(mFileName, std::ios::binary);
        if (in)
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    Parse(bytes);
    mLoaded = true;
    mLoadedPresent = present;
    mLoadedSize = present ? size : 0;
    mLoadedTime = time;
}

// Where a section name is repeated, the first one is returned; entries of the later ones are
// reachable only through Sections().
const IniFile::Section* IniFile::FindSection(std::wstring_view section) const {
    Refresh();
    const std::wstring_view name = Trim(section);
    for (const Section& s : mSections)
        if (winepfx::EqualAsciiNoCase(s.name, name))
            return &s;
    return nullptr;
}

const IniFile::Entry* IniFile::FindEntry(std::wstring_view section, std::wstring_view key) const {
    const Section* s = FindSection(section);
    if (s == nullptr)
        return nullptr;
    const std::wstring_view name = Trim(key);
    for (const Entry& e : s->entries)
        if (winepfx::EqualAsciiNoCase(e.name, name))
            return &e;
    return nullptr;
}

std::wstring IniFile::ReadString(std::wstring_view section, std::wstring_view key,
                                 std::wstring_view defaultValue) const {
    if (const Entry* e = FindEntry(section, key))
        return e->value;
    // The default is cut to the same limit as a parsed value, so callers get no longer text either
    // way.
    return std::wstring(defaultValue.substr(0, MAX_VALUE_LENGTH));
}

// A missing entry and one that is no valid number both give the default.
std::int32_t IniFile::ReadInteger(std::wstring_view section, std::wstring_view key,
                                  std::int32_t defaultValue) const {
    const Entry* e = FindEntry(section, key);
    if (e == nullptr)
        return defaultValue;
    return ParseInteger(e->value, defaultValue);
}

// The whole text must be a number, as blanks are not skipped and trailing characters give the
// default. A sign is accepted only before decimal digits: "-0x10" stops at the "x". "0x" alone is
// too short for the hex branch and fails the same way.
std::int32_t IniFile::ParseInteger(std::wstring_view text, std::int32_t defaultValue) {
    if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        std::uint64_t v = 0;
        for (wchar_t c : text.substr(2)) {
            int digit;
            if (c >= L'0' && c <= L'9')
                digit = c - L'0';
            else if (c >= L'a' && c <= L'f')
                digit = c - L'a' + 10;
            else if (c >= L'A' && c <= L'F')
                digit = c - L'A' + 10;
            else
                return defaultValue;
            v = v * 16 + static_cast<std::uint64_t>(digit);
            // Checked after each digit, so `v` stays far below the 64-bit limit however long the
            // text is, and leading zeros do no harm.
            if (v > 0xFFFFFFFFu)
                return defaultValue;
        }
        // Eight hex digits are a 32-bit pattern: 0xFFFFFFFF reads as -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    }
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    if (i >= text.size())
        return defaultValue;
    std::int64_t v = 0;
    for (; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c < L'0' || c > L'9')
            return defaultValue;
        v = v * 10 + (c - L'0');
        // The bound is one above the largest 32-bit value so that "-2147483648" gets through; the
        // test after the negation turns away the positive 2147483648.
        if (v > 2147483648LL)
            return defaultValue;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        return defaultValue;
    return static_cast<std::int32_t>(v);
}

bool IniFile::SectionExists(std::wstring_view section) const {
    return FindSection(section) != nullptr;
}

bool IniFile::ValueExists(std::wstring_view section, std::wstring_view key) const {
    return FindEntry(section, key) != nullptr;
}

// Gives names in file order, repeats included. Entries with an empty name, such as "=x", are left
// out.
std::vector<std::wstring> IniFile::ReadSection(std::wstring_view section) const {
    std::vector<std::wstring> names;
    if (const Section* s = FindSection(section))
        for (const Entry& e : s->entries)
            if (!e.name.empty())
                names.push_back(e.name);
    return names;
}

// Values are looked up by name, so a repeated key yields its first value each time: "A=1" and
// "A=2" give A with 1 twice.
std::vector<std::pair<std::wstring, std::wstring>>
IniFile::ReadSectionValues(std::wstring_view section) const {
    std::vector<std::pair<std::wstring, std::wstring>> lines;
    for (std::wstring& name : ReadSection(section)) {
        // Must come before the name is moved from in the next statement.
        std::wstring value = ReadString(section, name, L"");
        lines.emplace_back(std::move(name), std::move(value));
    }
    return lines;
}
