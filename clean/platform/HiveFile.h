// One Wine registry hive file (system.reg, user.reg, userdef.reg) in Wine's
// text format:
//
//   WINE REGISTRY Version 2
//   ;; All keys relative to \\Machine
//   #arch=win64
//
//   [Software\\Vendor\\App] 1700000000
//   #time=1da0c8e3a7b2c10
//   @="default value"
//   "Name"="text with \"quotes\" and \\ and \x00e9"
//   "Path"=str(2):"%SystemRoot%\\system32"
//   "List"=str(7):"one\0two\0"
//   "Count"=dword:0000002a
//   "Blob"=hex:01,02,03,\   (continued on the next line)
//     04,05
//   "Q"=hex(b):01,00,00,00,00,00,00,00
//
// The file is kept as its lines; a change removes lines and leaves every
// other line byte for byte as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace winepfx {

inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_EXPAND_SZ = 2;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;
inline constexpr std::uint32_t REG_MULTI_SZ = 7;
inline constexpr std::uint32_t REG_QWORD = 11;

// A hive text that Wine would not load, with the line where it goes wrong.
class HiveFormatError : public std::runtime_error {
public:
    HiveFormatError(std::size_t line, const std::string& what);
    std::size_t Line() const { return mLine; }

private:
    std::size_t mLine;
};

struct HiveValue {
    std::wstring name; // empty: the default value (@)
    std::uint32_t type = REG_NONE;
    // Data as stored: strings as UTF-16LE code units (with the terminating
    // zero Wine stores), everything else as raw bytes.
    std::vector<std::uint8_t> data;
    std::size_t firstLine = 0; // index into Lines()
    std::size_t lineCount = 0; // continued lines included
};

struct HiveKey {
    std::wstring path; // components joined by one backslash, as written
    std::size_t headerLine = 0;
    std::size_t endLine = 0; // one past the block's last line
    bool isLink = false;     // a "#link" key: SymbolicLinkValue names its target
    std::vector<HiveValue> values;
};

class HiveFile {
public:
    static constexpr std::string_view HIVE_HEADER = "WINE REGISTRY Version 2";

    // Throws HiveFormatError for text Wine would reject or that this
    // parser cannot keep intact.
    static HiveFile Parse(std::string text);

    const std::vector<std::string>& Lines() const { return mLines; } // each with its line end
    const std::vector<HiveKey>& Keys() const { return mKeys; }
    std::string Serialize() const;

    // Lookups without regard to case; the path as in HiveKey::path.
    const HiveKey* FindKey(std::wstring_view path) const;
    // The key has a block or some block lies below it.
    bool KeyExists(std::wstring_view path) const;
    const HiveValue* FindValue(std::wstring_view path, std::wstring_view name) const;

    // The path with every link key on the way replaced by its target, when
    // the target lies in this hive (it starts with targetPrefix, e.g.
    // "\Registry\Machine\"); the last component is followed only when
    // followLast is set. Chains are followed up to 16 links.
    std::wstring ResolveLinks(std::wstring_view path, std::wstring_view targetPrefix,
                              bool followLast) const;

    // Removes every block of the key and of its subtree; false when none.
    // The result is parsed again and checked before it replaces this one.
    bool DeleteSubtree(std::wstring_view path);
    bool DeleteValue(std::wstring_view path, std::wstring_view name);

    // The root the hive's keys are relative to, from its comment line
    // ";; All keys relative to REGISTRY\\User\\S-1-5-21-0-0-0-1000" with the
    // backslashes undoubled; empty when the hive has no such line.
    std::wstring RelativeTo() const;

    // Decodes a string value's data (UTF-16LE, up to the first zero).
    static std::wstring DataAsString(const std::vector<std::uint8_t>& data);

private:
    std::vector<std::string> mLines;
    std::vector<HiveKey> mKeys;
    // The one way a change is made: drop the marked lines, parse the rest
    // again and check it before it replaces this hive.
    static void MarkLines(std::vector<bool>& removed, std::size_t first, std::size_t end);
    void RemoveLines(const std::vector<bool>& removed, std::size_t expectedKeys);
};

} // namespace winepfx
