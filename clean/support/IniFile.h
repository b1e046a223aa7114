// The configuration reader of clean: an INI file read with the rules of the
// Windows profile functions, so a configuration written for the Windows tool
// reads the same here.
//
//  * section and key names match without regard to letter case; the first
//    matching section and the first matching key win;
//  * a value is the text after the first '=', blanks around it removed, then
//    one enclosing pair of quotes (" or ') removed, then cut to 2047
//    characters; a key present with an empty value reads as empty;
//  * a line without '=' inside a section is a key with an empty value, and
//    a line that starts with '[' but has no ']' is an entry too; both are
//    also noted as problems (Problems), since a configuration that holds
//    them is almost always mistyped;
//  * lines whose first non-blank character is ';' are comments;
//  * keys are listed in file order;
//  * integers are decimal text or hexadecimal text after "0x".
//
// The file is bytes on disk: UTF-16 (little- or big-endian) after its
// byte-order mark, else UTF-8 (with or without its mark) when it is valid
// UTF-8, else Windows-1252 (the usual ANSI code page).  The reader
// looks at the file again whenever its size or modification time changed,
// so every read reflects the file as it is now.  A missing or unreadable
// file reads as an empty configuration.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class IniFile {
public:
    // Longest value a read returns; longer text is cut.
    static constexpr std::size_t MAX_VALUE_LENGTH = 2047;

    explicit IniFile(std::filesystem::path fileName);
    // A reader on text already in memory (no file behind it).
    static IniFile FromText(std::string_view bytes);

    const std::filesystem::path& FileName() const { return mFileName; }

    std::wstring ReadString(std::wstring_view section, std::wstring_view key,
                            std::wstring_view defaultValue) const;
    std::int32_t ReadInteger(std::wstring_view section, std::wstring_view key,
                             std::int32_t defaultValue) const;
    bool SectionExists(std::wstring_view section) const;
    bool ValueExists(std::wstring_view section, std::wstring_view key) const;
    // Key names of the section, in file order (empty if the section is missing).
    std::vector<std::wstring> ReadSection(std::wstring_view section) const;
    // name=value pairs of the section in file order, each value read by its
    // name, so a repeated name gives the first entry's value again.
    std::vector<std::pair<std::wstring, std::wstring>>
    ReadSectionValues(std::wstring_view section) const;

    enum class ProblemKind { MissingEquals, UnclosedHeader };
    struct Problem {
        std::size_t line = 0; // counted from 1
        ProblemKind kind = ProblemKind::MissingEquals;
        std::wstring text; // the line, blanks around it removed
    };
    // The lines a configuration should not hold, in file order.
    const std::vector<Problem>& Problems() const;

    // The file as the reader sees it, for a check that names lines: every
    // section and entry with its line number (counted from 1) and its text
    // (blanks around it removed); the values are those the reads return.
    struct Entry {
        std::wstring name;
        std::wstring value;
        std::size_t line = 0;
        std::wstring text;
    };
    struct Section {
        std::wstring name;
        std::vector<Entry> entries;
        std::size_t line = 0;
        std::wstring text;
    };
    const std::vector<Section>& Sections() const;

    // Parses an integer as ReadInteger does; the default when it is no number.
    static std::int32_t ParseInteger(std::wstring_view text, std::int32_t defaultValue);
    // Decodes the file's bytes as described above.
    static std::wstring DecodeText(std::string_view bytes);

private:
    IniFile() = default;
    void Parse(std::string_view bytes) const;
    void Refresh() const;
    const Section* FindSection(std::wstring_view section) const;
    const Entry* FindEntry(std::wstring_view section, std::wstring_view key) const;

    std::filesystem::path mFileName;
    bool mFromFile = false;
    mutable std::vector<Section> mSections;
    mutable std::vector<Problem> mProblems;
    mutable bool mLoaded = false;
    mutable std::uintmax_t mLoadedSize = 0;
    mutable std::filesystem::file_time_type mLoadedTime{};
    mutable bool mLoadedPresent = false;
};
