// HStrParser: splits a text at a separator into trimmed fields.
// A text with n separators gives n + 1 fields; empty fields stay.
#pragma once

#include <string>
#include <vector>

class HStrParser {
public:
    // Create: comma separator.
    explicit HStrParser(const std::wstring& aString);
    // CreateEx.
    HStrParser(const std::wstring& aString, wchar_t aSeparator);
    virtual ~HStrParser();

    const std::vector<std::wstring>& SubStrings() const { return mSubStrings; }

private:
    void Split();

    std::wstring mString;
    std::vector<std::wstring> mSubStrings;
    wchar_t mSeparator;
};
