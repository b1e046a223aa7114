// HMacros: the macro table of the Clean unit. Twenty built-in macros from
// the system, then the user macros of the configuration's Macros section;
// Apply expands at most one macro occurrence per call.
#pragma once

#include "platform/CleanError.h"

#include <string>
#include <utility>
#include <vector>

class IniFile;

class HMacros {
public:
    // Builds the built-ins, then adds every name=value line of the
    // configuration's Macros section. Throws ECleanError from a shell
    // folder look-up.
    explicit HMacros(const IniFile& aIniFile);
    // The same from the Macros section's lines, in file order.
    explicit HMacros(const std::vector<std::pair<std::wstring, std::wstring>>& aUserMacros);
    virtual ~HMacros();

    // aMacro includes the percent signs; stored in upper case.
    void Add(const std::wstring& aMacro, const std::wstring& aValue);
    std::wstring Apply(const std::wstring& aString) const;

    const std::vector<std::wstring>& Macros() const { return mMacros; }
    const std::vector<std::wstring>& Values() const { return mValues; }

private:
    void AddBuiltIns();

    std::vector<std::wstring> mMacros;
    std::vector<std::wstring> mValues;
};
