/*
 * Reads INI text into a list of sections with their entries and answers lookups from it. Every
 * lookup by name goes through FindSection, which first calls Refresh; that parses the file again
 * when its presence, size or write time differs from the last load, so a long-lived object follows
 * edits. Parse fills mSections, the cache the const lookups share. Names match without regard to
 * ASCII case, and the first match wins.
 */
#include "IniFile.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace {

// Windows-1252 code points for the bytes 0x80..0x9F; the rest of the page
// equals Latin-1.  Undefined bytes map to themselves, as the system does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

std::wstring_view Trim(std::wstring_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Folds only a to z, so names that differ in the case of an accented letter stay different.
wchar_t FoldCase(wchar_t c) {
    if (c >= L'a' && c <= L'z')
        return static_cast<wchar_t>(c - L'a' + L'A');
    return c;
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

// Decodes strict UTF-8; false on any malformed, overlong or surrogate sequence.
bool DecodeUtf8(std::string_view bytes, std::wstring& out) {
    out.clear();
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            out.push_back(static_cast<wchar_t>(b0));
            ++i;
            continue;
        }
        int extra;
        char32_t cp;
        char32_t minimum;
        // minimum is the smallest code point that needs this length; a smaller result is an
        // overlong form, such as C0 80 for zero, and is refused below.
        if ((b0 & 0xE0) == 0xC0) {
            extra = 1, cp = b0 & 0x1F, minimum = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2, cp = b0 & 0x0F, minimum = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3, cp = b0 & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of
        // the text fails before that byte is read.
        if (i + extra >= bytes.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            if ((b & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: C3 A9 starts with cp = 3 and ends as 3 * 64 +
            // 0x29 = 0xE9.
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out.push_back(static_cast<wchar_t>(cp));
        i += extra + 1;
    }
    return true;
}

} // namespace

// The choice of encoding holds for the whole text: a single malformed sequence makes every byte a
// Windows-1252 character of its own. That fallback accepts any byte, so decoding cannot fail.
std::wstring IniFile::DecodeText(std::string_view bytes) {
    std::wstring text;
    if (DecodeUtf8(bytes, text))
        return text;
    text.clear();
    text.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text.push_back(b >= 0x80 && b < 0xA0 ? static_cast<wchar_t>(kCp1252High[b - 0x80])
                                             : static_cast<wchar_t>(b));
    }
    return text;
}

IniFile::IniFile(std::filesystem::path fileName)
    : mFileName(std::move(fileName)), mFromFile(true) {}

// Parses at once, as there is no file name from which Refresh could load later.
IniFile IniFile::FromText(std::string_view bytes) {
    IniFile ini;
    ini.Parse(bytes);
    ini.mLoaded = true;
    return ini;
}

void IniFile::Parse(std::string_view bytes) const {
    mSections.clear();
    // The byte order mark has to go first, or it would stick to the first line and hide a section
    // header there.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    const std::wstring text = DecodeText(bytes);

    Section* current = nullptr; // lines before the first section belong to none
    std::size_t pos = 0;
    // When pos equals the size, one last empty line is read and end + 1 then ends the loop. The LF
    // of a CRLF pair also gives an empty line, which is skipped.
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of(L"\r\n", pos);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring_view line = Trim(std::wstring_view(text).substr(pos, end - pos));
        pos = end + 1;

        if (line.empty())
            continue;
        if (line.front() == L'[') {
            const std::size_t close = line.find(L']');
            // Without a closing bracket the line is no header and goes on to be read as an entry
            // of the current section. Text after the bracket is ignored.
            if (close != std::wstring_view::npos) {
                mSections.push_back({std::wstring(Trim(line.substr(1, close - 1))), {}});
                // Taken again after each push_back, which may move the sections and leave an older
                // pointer dangling.
                current = &mSections.back();
                continue;
            }
        }
        if (current == nullptr)
            continue;
        // Only a semicolon at the start of a line makes a comment; one after a value stays part of
        // the value.
        if (line.front() == L';')
            continue;
        Entry entry;
        const std::size_t eq = line.find(L'=');
        // A line without an equals sign is kept as a name with an empty value, so ValueExists
        // finds it.
        if (eq == std::wstring_view::npos) {
            entry.name = std::wstring(line);
        } else {
            entry.name = std::wstring(Trim(line.substr(0, eq)));
            std::wstring_view value = Trim(line.substr(eq + 1));
            // Quotes come off after trimming, so blanks inside them survive. Only one matching
            // pair is removed, and the size test keeps a lone quote from counting as both ends.
            if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
                value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            entry.value = std::wstring(value.substr(0, kMaxValueLength));
        }
        current->entries.push_back(std::move(entry));
    }
}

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

    // A file that is missing or cannot be opened leaves this empty, so it parses to no sections
    // and lookups fall back to their defaults.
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

// The pointer leads into mSections and holds only until the next lookup, whose Refresh may rebuild
// the list. If a section name occurs twice, entries under the second are not reached.
const IniFile::Section* IniFile::FindSection(std::wstring_view section) const {
    Refresh();
    const std::wstring_view name = Trim(section);
    for (const Section& s : mSections)
        if (SameName(s.name, name))
            return &s;
    return nullptr;
}

const IniFile::Entry* IniFile::FindEntry(std::wstring_view section, std::wstring_view key) const {
    const Section* s = FindSection(section);
    if (s == nullptr)
        return nullptr;
    const std::wstring_view name = Trim(key);
    for (const Entry& e : s->entries)
        if (SameName(e.name, name))
            return &e;
    return nullptr;
}

// The default stands in only for a missing key; a key with an empty value returns the empty text.
// The default is cut to the same length as stored values.
std::wstring IniFile::ReadString(std::wstring_view section, std::wstring_view key,
                                 std::wstring_view defaultValue) const {
    if (const Entry* e = FindEntry(section, key))
        return e->value;
    return std::wstring(defaultValue.substr(0, kMaxValueLength));
}

std::int32_t IniFile::ReadInteger(std::wstring_view section, std::wstring_view key,
                                  std::int32_t defaultValue) const {
    const Entry* e = FindEntry(section, key);
    if (e == nullptr)
        return defaultValue;
    return ParseInteger(e->value, defaultValue);
}

// Accepts 0x with hex digits, or decimal digits with an optional sign; the whole text must fit the
// pattern, otherwise the default is returned. "0x1F" gives 1 * 16 + 15 = 31, while "12 mm" and
// "-0x10" give the default.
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
            // Checked after every digit, so v cannot overflow its 64 bits however long the text
            // is.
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
        // Lets 2147483648 through because it is valid with a minus sign; the test after the
        // negation refuses it as a positive number.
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

// Returns copies in file order, which stay valid when a later lookup reloads the file. Entries
// with an empty name, as from the line "=x", are left out.
std::vector<std::wstring> IniFile::ReadSection(std::wstring_view section) const {
    std::vector<std::wstring> names;
    if (const Section* s = FindSection(section))
        for (const Entry& e : s->entries)
            if (!e.name.empty())
                names.push_back(e.name);
    return names;
}

std::vector<std::pair<std::wstring, std::wstring>>
IniFile::ReadSectionValues(std::wstring_view section) const {
    std::vector<std::pair<std::wstring, std::wstring>> lines;
    for (std::wstring& name : ReadSection(section)) {
        // Looked up by name, so a name that occurs twice in the section is listed twice with the
        // first entry's value.
        std::wstring value = ReadString(section, name, L"");
        lines.emplace_back(std::move(name), std::move(value));
    }
    return lines;
}
