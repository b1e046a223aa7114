// HMacros: the macro table of the Clean unit. Twenty built-in macros from
// the system, then the user macros of the configuration's Macros section;
// Apply expands at most one macro occurrence per call.
#pragma once

#include "platform/CleanError.h"

#include <optional>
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
    // Why the expansion Apply makes of aString must not be used; nothing
    // when it may. Refused: a macro that expands to nothing (or whose value
    // was made from one that did: "macro %VENDOR% is empty"), and a value
    // that leaves a separator doubled or trailing where it is put in
    // ("\%X%\", "%X%\Sub", "Software\%X%" with a value ending in one).
    // Such an entry would name a folder or key above the one meant.
    std::optional<std::wstring> Refusal(const std::wstring& aString) const;

    const std::vector<std::wstring>& Macros() const { return mMacros; }
    const std::vector<std::wstring>& Values() const { return mValues; }

private:
    // The macro Apply expands in a string: its index and where it stands.
    struct Occurrence {
        std::size_t index;
        std::size_t position;
    };
    std::optional<Occurrence> Find(const std::wstring& aString) const;
    void AddBuiltIns();

    std::vector<std::wstring> mMacros;
    std::vector<std::wstring> mValues;
    // Per macro: the empty macro its value was made from ("" for none).
    std::vector<std::wstring> mEmptySources;
};
