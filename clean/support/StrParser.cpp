/*
 * Splitting happens once, in the constructor; afterwards the fields are only read. Each field is
 * trimmed after the cut, so a blank or tab can itself be the separator.
 */
#include "support/StrParser.h"

namespace {

// Blanks and control characters, as the trimming of the tool's lists takes them.
bool IsTrimmed(wchar_t c) {
    return c <= L' ';
}

std::wstring Trim(const std::wstring& aText) {
    std::size_t first = 0;
    std::size_t last = aText.size();
    while (first < last && IsTrimmed(aText[first])) {
        ++first;
    }
    while (last > first && IsTrimmed(aText[last - 1])) {
        --last;
    }
    return aText.substr(first, last - first);
}

} // namespace

HStrParser::HStrParser(const std::wstring& aString) : HStrParser(aString, L',') {}

HStrParser::HStrParser(const std::wstring& aString, wchar_t aSeparator)
    : mString(aString), mSeparator(aSeparator) {
    Split();
}

HStrParser::~HStrParser() = default;

void HStrParser::Split() {
    mSubStrings.clear();
    // The added separator closes the last field, so the loop needs no special end case: "a,b"
    // becomes "a,b," with cuts at 1 and 3, and an empty text gives one empty field.
    const std::wstring text = mString + mSeparator;
    std::size_t start = 0;
    for (std::size_t p = text.find(mSeparator); p != std::wstring::npos;
         p = text.find(mSeparator, start)) {
        mSubStrings.push_back(Trim(text.substr(start, p - start)));
        start = p + 1;
    }
}
