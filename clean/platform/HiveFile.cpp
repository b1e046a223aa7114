/*
 * Reads a Wine registry file into keys and values while keeping its lines unchanged, so that
 * Serialize gives untouched lines back byte for byte. Parse is the only reader: it stores the
 * lines and lets each key and value remember which of them it came from. Look-ups search the keys
 * without regard to case. Deletions mark those lines, and RemoveLines builds the remaining text,
 * parses it again and replaces the hive with the result, so line positions are fresh after every
 * change and pointers from earlier look-ups are no longer valid.
 */
#include "platform/HiveFile.h"

#include "platform/Text.h"

#include <algorithm>

namespace winepfx {

HiveFormatError::HiveFormatError(std::size_t line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), mLine(line) {}

namespace {

// The one-letter escapes of Wine's strings and the characters they stand for.
constexpr struct {
    char letter;
    char16_t character;
} CONTROL_ESCAPES[] = {{'a', u'\a'}, {'b', u'\b'}, {'e', u'\x1b'}, {'f', u'\f'},
                       {'n', u'\n'}, {'r', u'\r'}, {'t', u'\t'},   {'v', u'\v'}};

// The character of a one-letter escape, or 0 when `letter` is none.
char16_t ControlEscape(char letter) {
    for (const auto& escape : CONTROL_ESCAPES) {
        if (escape.letter == letter) {
            return escape.character;
        }
    }
    // Zero can mean "none" because no entry of the table stands for the zero character; \0 is read
    // as an octal escape instead.
    return 0;
}

// Gives -1 for anything but a hex digit, so callers test for >= 0 before they use the result.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Takes off both characters of a CR LF ending, so files with either kind of line end parse alike.
// It works on a view; the stored line keeps its ending.
std::string_view StripLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    return line;
}

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    return text;
}

// Above 0xFFFF a code point becomes a surrogate pair. For U+1F600 the rest is 0xF600: the upper
// bits 0x3D give 0xD83D, the lower ten bits 0x200 give 0xDE00.
void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Parses an escaped string up to the closing character `close`; `text`
// starts after the opening character and is advanced past the closing one.
// Escapes: \\ \" \a \b \e \f \n \r \t \v, \x with up to four hex digits
// (one UTF-16 unit), \ with up to three octal digits; any other escaped
// character stands for itself. Raw bytes are UTF-8.
std::u16string ParseEscaped(std::string_view& text, char close, std::size_t line) {
    std::u16string out;
    std::size_t i = 0;
    while (true) {
        if (i >= text.size()) {
            throw HiveFormatError(line, "unterminated string");
        }
        const char c = text[i];
        // Only an unescaped character gets here, because the branch below consumes the backslash
        // together with what follows it. An escaped quote or bracket therefore does not end the
        // string.
        if (c == close) {
            text.remove_prefix(i + 1);
            return out;
        }
        if (c == '\\') {
            if (++i >= text.size()) {
                throw HiveFormatError(line, "unterminated string");
            }
            const char e = text[i++];
            if (const char16_t control = ControlEscape(e)) {
                out.push_back(control);
                continue;
            }
            switch (e) {
            case 'x': {
                unsigned value = 0;
                int digits = 0;
                // Stopping at four digits keeps the value within one unit and leaves the rest as
                // text: \x00e9a is U+00E9 followed by the letter a.
                while (digits < 4 && i < text.size() && HexDigit(text[i]) >= 0) {
                    value = value * 16 + static_cast<unsigned>(HexDigit(text[i++]));
                    ++digits;
                }
                if (digits == 0) {
                    throw HiveFormatError(line, "\\x without hex digits");
                }
                out.push_back(static_cast<char16_t>(value));
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    unsigned value = static_cast<unsigned>(e - '0');
                    int digits = 1;
                    // At most three digits count, the first included: \1018 gives 0101, which is
                    // 65 or "A", and then a plain 8. The largest value, 0777, is 511 and fits one
                    // unit.
                    while (digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7') {
                        value = value * 8 + static_cast<unsigned>(text[i++] - '0');
                        ++digits;
                    }
                    out.push_back(static_cast<char16_t>(value));
                } else {
                    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(e)));
                }
                break;
            }
            continue;
        }
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(static_cast<char16_t>(b));
            ++i;
            continue;
        }
        // A raw UTF-8 sequence (or a lone byte, taken as Latin-1).
        if (const auto cp = NextUtf8CodePoint(text, i)) {
            AppendCodePoint(out, *cp);
        } else {
            out.push_back(static_cast<char16_t>(b));
            ++i;
        }
    }
}

std::wstring ToWide(const std::u16string& units) {
    return Utf16ToWide(units);
}

// Writes each unit low byte first, as registry data holds it. With terminate set, "A" becomes 41
// 00 00 00.
std::vector<std::uint8_t> Utf16Data(const std::u16string& units, bool terminate) {
    std::vector<std::uint8_t> data;
    data.reserve(units.size() * 2 + 2);
    for (const char16_t u : units) {
        data.push_back(static_cast<std::uint8_t>(u & 0xFF));
        data.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    if (terminate) {
        data.push_back(0);
        data.push_back(0);
    }
    return data;
}

// Reads at most maxDigits and leaves the rest in text for the caller to judge: "1234" with a limit
// of 2 gives 0x12 and leaves "34". Callers pass 8 at most, which just fills 32 bits.
std::uint32_t ParseHexNumber(std::string_view& text, std::size_t maxDigits, std::size_t line) {
    std::uint32_t value = 0;
    std::size_t digits = 0;
    while (digits < maxDigits && !text.empty() && HexDigit(text.front()) >= 0) {
        value = value * 16 + static_cast<std::uint32_t>(HexDigit(text.front()));
        text.remove_prefix(1);
        ++digits;
    }
    if (digits == 0) {
        throw HiveFormatError(line, "hex number expected");
    }
    return value;
}

void ExpectEnd(std::string_view rest, std::size_t line) {
    rest = SkipBlanks(rest);
    if (!rest.empty()) {
        throw HiveFormatError(line, "unexpected text after the value");
    }
}

// The value data after '='.
void ParseData(std::string_view text, HiveValue& value, std::size_t line) {
    text = SkipBlanks(text);
    if (!text.empty() && text.front() == '"') {
        text.remove_prefix(1);
        value.type = REG_SZ;
        // The file's text has no closing zero, but string data in the registry does, so it is
        // added here.
        value.data = Utf16Data(ParseEscaped(text, '"', line), true);
        ExpectEnd(text, line);
        return;
    }
    if (text.starts_with("str(")) {
        text.remove_prefix(4);
        // The type in brackets is hexadecimal. With str(7):"a\0" the data is 61 00 00 00 00 00:
        // the written \0 and the added zero together form the double zero that ends a list of
        // strings.
        value.type = ParseHexNumber(text, 8, line);
        if (!text.starts_with("):\"")) {
            throw HiveFormatError(line, "malformed str() value");
        }
        text.remove_prefix(3);
        value.data = Utf16Data(ParseEscaped(text, '"', line), true);
        ExpectEnd(text, line);
        return;
    }
    if (text.starts_with("dword:")) {
        text.remove_prefix(6);
        value.type = REG_DWORD;
        const std::uint32_t number = ParseHexNumber(text, 8, line);
        // Stored low byte first whatever the machine's own byte order: dword:0000000a becomes 0a
        // 00 00 00.
        value.data = {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                      static_cast<std::uint8_t>(number >> 16),
                      static_cast<std::uint8_t>(number >> 24)};
        ExpectEnd(text, line);
        return;
    }
    if (text.starts_with("hex")) {
        text.remove_prefix(3);
        value.type = REG_BINARY;
        if (text.starts_with("(")) {
            text.remove_prefix(1);
            // Plain hex: stays REG_BINARY, while a number in brackets replaces the type, also in
            // hexadecimal: hex(b): is type 11.
            value.type = ParseHexNumber(text, 8, line);
            if (!text.starts_with(")")) {
                throw HiveFormatError(line, "malformed hex() value");
            }
            text.remove_prefix(1);
        }
        if (!text.starts_with(":")) {
            throw HiveFormatError(line, "':' expected after hex");
        }
        text.remove_prefix(1);
        text = SkipBlanks(text);
        // An empty list is valid and gives empty data. Blanks around the bytes are skipped, and a
        // comma at the very end is accepted because the loop stops once the text is used up.
        while (!text.empty()) {
            value.data.push_back(static_cast<std::uint8_t>(ParseHexNumber(text, 2, line)));
            text = SkipBlanks(text);
            if (text.empty()) {
                break;
            }
            if (text.front() != ',') {
                throw HiveFormatError(line, "',' expected between hex bytes");
            }
            text = SkipBlanks(text.substr(1));
        }
        return;
    }
    throw HiveFormatError(line, "unknown value type");
}

// Splits a key path into its components (one backslash between them).
std::wstring KeyPathFrom(const std::u16string& raw, std::size_t line) {
    // The path comes back whole, only checked. The test runs on unescaped text, where the file's
    // doubled backslash is already a single one. IsBelow relies on this single separator.
    const std::wstring path = ToWide(raw);
    if (path.empty() || path.front() == L'\\' || path.back() == L'\\' ||
        path.find(L"\\\\") != std::wstring::npos) {
        throw HiveFormatError(line, "key name with an empty component");
    }
    return path;
}

} // namespace

HiveFile HiveFile::Parse(std::string text) {
    HiveFile hive;
    std::size_t start = 0;
    while (start < text.size()) {
        // Each stored line keeps its line end, and a last line without one is taken as it is, so
        // the lines joined together give exactly the input.
        const auto stop = text.find('\n', start);
        const std::size_t end = stop == std::string::npos ? text.size() : stop + 1;
        hive.mLines.emplace_back(text.substr(start, end - start));
        start = end;
    }
    if (hive.mLines.empty() || StripLineEnd(hive.mLines.front()) != HIVE_HEADER) {
        throw HiveFormatError(
            1, "not a Wine registry file (first line must be \"WINE REGISTRY Version 2\")");
    }

    // Points into mKeys, whose elements may move when a key is added. It is therefore set again
    // right after each push_back, and nothing may be added to mKeys without doing the same.
    HiveKey* current = nullptr;
    std::size_t index = 1;
    while (index < hive.mLines.size()) {
        const std::size_t first = index;
        const std::size_t lineNumber = first + 1;
        std::string logical(StripLineEnd(hive.mLines[index++]));
        // Only a value's data continues on the next line after a trailing
        // backslash (long hex data); a comment, option or key line that ends
        // in one is complete, as Wine reads it.
        const std::string_view start = SkipBlanks(logical);
        const bool isValue = !start.empty() && (start.front() == '@' || start.front() == '"');
        while (isValue && !logical.empty() && logical.back() == '\\') {
            if (index >= hive.mLines.size()) {
                throw HiveFormatError(lineNumber, "continued line at the end of the file");
            }
            logical.pop_back();
            logical += SkipBlanks(StripLineEnd(hive.mLines[index++]));
        }
        std::string_view body = SkipBlanks(logical);
        if (body.empty() || body.front() == ';') {
            continue;
        }
        if (body.front() == '#') {
            // #time=, #class=, #arch= are kept as they are; #link marks a link key.
            const auto option = body.substr(1);
            // Only blanks may follow the word, so #linked would not count. An option before the
            // first key belongs to no key and is passed over.
            if (current != nullptr && option.starts_with("link") &&
                SkipBlanks(option.substr(4)).empty()) {
                current->isLink = true;
            }
            continue;
        }
        if (body.front() == '[') {
            body.remove_prefix(1);
            HiveKey key;
            key.path = KeyPathFrom(ParseEscaped(body, ']', lineNumber), lineNumber);
            body = SkipBlanks(body);
            // The number after the bracket is not kept in the key; it survives because the header
            // line itself is stored.
            while (!body.empty() && body.front() >= '0' && body.front() <= '9') {
                body.remove_prefix(1);
            }
            ExpectEnd(body, lineNumber);
            key.headerLine = first;
            // A key's lines run from its header up to, but not including, the next header.
            // Options, comments and blank lines in between belong to it and go when the key is
            // deleted.
            if (current != nullptr) {
                current->endLine = first;
            }
            hive.mKeys.push_back(std::move(key));
            current = &hive.mKeys.back();
            continue;
        }
        if (body.front() == '@' || body.front() == '"') {
            if (current == nullptr) {
                throw HiveFormatError(lineNumber, "value outside of a key");
            }
            HiveValue value;
            // The @ value keeps an empty name, so looking up or deleting the empty name reaches
            // it.
            if (body.front() == '@') {
                body.remove_prefix(1);
            } else {
                body.remove_prefix(1);
                value.name = ToWide(ParseEscaped(body, '"', lineNumber));
            }
            body = SkipBlanks(body);
            if (body.empty() || body.front() != '=') {
                throw HiveFormatError(lineNumber, "'=' expected after the value name");
            }
            ParseData(body.substr(1), value, lineNumber);
            value.firstLine = first;
            // index already stands after the last continued line: a value starting at 10 with two
            // continuations leaves it at 13 and counts 3 lines.
            value.lineCount = index - first;
            current->values.push_back(std::move(value));
            continue;
        }
        // An unknown line fails the whole parse instead of being skipped.
        throw HiveFormatError(lineNumber, "unrecognised line");
    }
    // No header follows the last key, so it runs to the end of the file.
    if (current != nullptr) {
        current->endLine = hive.mLines.size();
    }
    return hive;
}

// The sizes are added up first so that the text is allocated once.
std::string HiveFile::Serialize() const {
    std::size_t size = 0;
    for (const auto& line : mLines) {
        size += line.size();
    }
    std::string text;
    text.reserve(size);
    for (const auto& line : mLines) {
        text += line;
    }
    return text;
}

static bool SamePath(std::wstring_view a, std::wstring_view b) {
    return EqualNoCase(a, b);
}

// True for the key itself and for anything under it. folded must already have gone through
// FoldCase. The backslash test keeps out keys that merely share a beginning: below Software\Wine
// (13 characters) lies Software\Wine\Drivers, but not Software\WineX, whose character at index 13
// is no separator.
static bool IsBelow(std::wstring_view path, std::wstring_view folded) {
    const std::wstring candidate = FoldCase(path);
    return candidate == folded ||
           (candidate.size() > folded.size() && candidate.starts_with(folded) &&
            candidate[folded.size()] == L'\\');
}

// Finds the first block written for exactly this path. A key that shows up only as part of a
// longer path has no block and gives nullptr; KeyExists covers that case.
const HiveKey* HiveFile::FindKey(std::wstring_view path) const {
    for (const auto& key : mKeys) {
        if (SamePath(key.path, path)) {
            return &key;
        }
    }
    return nullptr;
}

// A key exists if a block is written for it or for anything below it: [A\\B] alone makes A exist
// too. The empty path is the hive's root and exists in any hive.
bool HiveFile::KeyExists(std::wstring_view path) const {
    if (path.empty()) {
        return true;
    }
    const std::wstring folded = FoldCase(path);
    return std::any_of(mKeys.begin(), mKeys.end(),
                       [&](const HiveKey& key) { return IsBelow(key.path, folded); });
}

const HiveValue* HiveFile::FindValue(std::wstring_view path, std::wstring_view name) const {
    // Wine keeps the last of repeated values and merges repeated blocks.
    const HiveValue* found = nullptr;
    for (const auto& key : mKeys) {
        if (!SamePath(key.path, path)) {
            continue;
        }
        // The search does not stop at a match, so a later value replaces an earlier one, within a
        // block and across repeated blocks.
        for (const auto& value : key.values) {
            if (EqualNoCase(value.name, name)) {
                found = &value;
            }
        }
    }
    return found;
}

// removed holds one flag for each line of mLines. If a check here throws, this hive is still as it
// was, because the new one is assigned last.
void HiveFile::RemoveLines(const std::vector<bool>& removed, std::size_t expectedKeys) {
    std::string text;
    for (std::size_t i = 0; i < mLines.size(); ++i) {
        if (!removed[i]) {
            text += mLines[i];
        }
    }
    // The result must load as Wine would load it and hold exactly the keys
    // that should remain before it replaces this hive.
    HiveFile checked;
    try {
        // A line number in this error counts the lines of the shortened text, not those of the
        // hive before the change.
        checked = Parse(std::move(text));
    } catch (const HiveFormatError& error) {
        throw std::runtime_error(std::string("the changed hive would not load: ") + error.what());
    }
    // The count catches marks that took a header too many or too few, which could still parse:
    // values left without their header would simply join the key before them.
    if (checked.mKeys.size() != expectedKeys) {
        throw std::runtime_error("the changed hive does not hold the expected keys");
    }
    *this = std::move(checked);
}

// end is exclusive, which fits both endLine and firstLine + lineCount.
void HiveFile::MarkLines(std::vector<bool>& removed, std::size_t first, std::size_t end) {
    std::fill(removed.begin() + static_cast<std::ptrdiff_t>(first),
              removed.begin() + static_cast<std::ptrdiff_t>(end), true);
}

bool HiveFile::DeleteSubtree(std::wstring_view path) {
    // The empty path means the root here as in KeyExists, and deleting it is turned down instead
    // of emptying the hive.
    if (path.empty()) {
        return false;
    }
    const std::wstring folded = FoldCase(path);
    std::vector<bool> removed(mLines.size(), false);
    std::size_t removedKeys = 0;
    for (const auto& key : mKeys) {
        if (IsBelow(key.path, folded)) {
            // Repeated blocks of a key are each marked and counted, so expectedKeys is a number of
            // blocks, not of distinct paths.
            MarkLines(removed, key.headerLine, key.endLine);
            ++removedKeys;
        }
    }
    if (removedKeys == 0) {
        return false;
    }
    RemoveLines(removed, mKeys.size() - removedKeys);
    // mKeys now comes from the fresh parse, so this tests what the new text really holds. The hive
    // has already been replaced when this throws.
    for (const auto& key : mKeys) {
        if (IsBelow(key.path, folded)) {
            throw std::runtime_error("the changed hive still holds the deleted key");
        }
    }
    return true;
}

bool HiveFile::DeleteValue(std::wstring_view path, std::wstring_view name) {
    std::vector<bool> removed(mLines.size(), false);
    bool any = false;
    for (const auto& key : mKeys) {
        if (!SamePath(key.path, path)) {
            continue;
        }
        for (const auto& value : key.values) {
            if (EqualNoCase(value.name, name)) {
                // Every repeat is marked, with its continued lines. Removing only the last one
                // would bring an earlier one back, since FindValue takes the last it meets.
                MarkLines(removed, value.firstLine, value.firstLine + value.lineCount);
                any = true;
            }
        }
    }
    if (!any) {
        return false;
    }
    // No header is marked, so the number of blocks must stay the same; a key that loses its last
    // value remains as an empty key.
    RemoveLines(removed, mKeys.size());
    if (FindValue(path, name) != nullptr) {
        throw std::runtime_error("the changed hive still holds the deleted value");
    }
    return true;
}

// Replaces link keys in the path by their targets, from the left. If A\B links to targetPrefix
// followed by C, then A\B\D becomes C\D. With followLast false a link in the last component stays,
// so the caller gets the link key itself and not its target.
std::wstring HiveFile::ResolveLinks(std::wstring_view path, std::wstring_view targetPrefix,
                                    bool followLast) const {
    std::wstring current(path);
    // The limit ends links that lead back to each other; after 16 replacements the path is
    // returned as far as it got.
    for (int hops = 0; hops < 16; ++hops) {
        bool replaced = false;
        std::size_t end = 0;
        while (end != std::wstring::npos && !replaced) {
            // Each round takes one more component: for A\B\D the prefixes tried are A, A\B and
            // A\B\D, the last when no further backslash is found.
            end = current.find(L'\\', end == 0 ? 0 : end + 1);
            const std::size_t length = end == std::wstring::npos ? current.size() : end;
            if (end == std::wstring::npos && !followLast) {
                break;
            }
            const HiveKey* key = FindKey(std::wstring_view(current).substr(0, length));
            if (key == nullptr || !key->isLink) {
                continue;
            }
            const HiveValue* target = FindValue(key->path, L"SymbolicLinkValue");
            if (target == nullptr) {
                continue;
            }
            const std::wstring text = DataAsString(target->data);
            // A target outside targetPrefix, or with nothing after it, cannot be named within this
            // hive. Such a link is left in the path and the search goes on with the next
            // component.
            if (text.size() <= targetPrefix.size() ||
                !EqualNoCase(std::wstring_view(text).substr(0, targetPrefix.size()),
                             targetPrefix)) {
                continue;
            }
            // length is the end of the link's own path, so the part after it keeps its leading
            // backslash. The scan then starts over, because the new path may itself lead through a
            // link.
            current = text.substr(targetPrefix.size()) + current.substr(length);
            replaced = true;
        }
        if (!replaced) {
            break;
        }
    }
    return current;
}

// Returns the root named in the comment at the top of the file, or an empty string when there is
// none. The search ends at the first key, so the same text further down is not taken for it.
std::wstring HiveFile::RelativeTo() const {
    static constexpr std::string_view HIVE_MARKER = ";; All keys relative to ";
    for (const auto& line : mLines) {
        const std::string_view text = StripLineEnd(line);
        if (SkipBlanks(text).starts_with("[")) {
            break;
        }
        if (text.starts_with(HIVE_MARKER)) {
            std::wstring root = Utf8ToWide(text.substr(HIVE_MARKER.size()));
            // Doubled backslashes become single ones. Going on from at + 1 keeps the one just left
            // out of the next match, so four in a row become two, not one.
            for (std::size_t at = root.find(L"\\\\"); at != std::wstring::npos;
                 at = root.find(L"\\\\", at + 1)) {
                root.erase(at, 1);
            }
            return root;
        }
    }
    return {};
}

// Reads low byte first and stops at the first zero unit or at the end: 41 00 42 00 00 00 gives
// "AB", with or without the final zeros. A list of strings gives only its first, and an odd last
// byte is ignored.
std::wstring HiveFile::DataAsString(const std::vector<std::uint8_t>& data) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0) {
            break;
        }
        units.push_back(unit);
    }
    return ToWide(units);
}

} // namespace winepfx
