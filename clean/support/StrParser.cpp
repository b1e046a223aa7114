#include "support/StrParser.h"

#include "platform/Text.h"

HStrParser::HStrParser(const std::wstring& aString) : HStrParser(aString, L',') {}

HStrParser::HStrParser(const std::wstring& aString, wchar_t aSeparator)
    : mString(aString), mSeparator(aSeparator) {
    Split();
}

HStrParser::~HStrParser() = default;

void HStrParser::Split() {
    mSubStrings.clear();
    const std::wstring text = mString + mSeparator;
    std::size_t start = 0;
    for (std::size_t p = text.find(mSeparator); p != std::wstring::npos;
         p = text.find(mSeparator, start)) {
        mSubStrings.push_back(winepfx::TrimBlanks(text.substr(start, p - start)));
        start = p + 1;
    }
}
