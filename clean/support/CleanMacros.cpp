/*
 * Builds a table of macros and expands them in strings. The built-ins go in first and the user's
 * lines after them, each value being expanded once, at its definition, against the table as it
 * stands. Find picks the one occurrence that both Apply and Refusal work on, so a refusal
 * describes exactly the expansion Apply would make of the same string. Three parallel vectors hold
 * name, value and empty source, and an index must mean the same macro in all of them.
 */
#include "support/CleanMacros.h"

#include "support/CorvaneUtils.h"
#include "support/IniFile.h"
#include "support/RegistryEx.h"
#include "support/ShellUtils.h"
#include "platform/Text.h"

namespace {

// The text from the last backslash (included) to the end; a path without a
// backslash is its own tail.
std::wstring Tail(const std::wstring& aPath) {
    // "C:\Program Files" gives "\Program Files", ready to be appended to another folder.
    const auto pos = aPath.find_last_of(L'\\');
    return pos == std::wstring::npos ? aPath : aPath.substr(pos);
}

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Nothing but blanks: a macro that names nothing.
bool IsBlank(const std::wstring& aValue) {
    for (wchar_t c : aValue)
        if (c > L' ')
            return false;
    return true;
}

const wchar_t* const CURRENT_VERSION_KEY = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

} // namespace

HMacros::HMacros(const IniFile& aIniFile) : HMacros(aIniFile.ReadSectionValues(L"Macros")) {}

HMacros::HMacros(const std::vector<std::pair<std::wstring, std::wstring>>& aUserMacros) {
    // The built-ins must come first: user values may then refer to them, and a user line with a
    // built-in's name replaces its value.
    AddBuiltIns();
    for (const auto& [name, value] : aUserMacros) {
        // The section's names stand without percent signs; the table stores them with both.
        Add(L"%" + name + L"%", value);
    }
}

HMacros::~HMacros() = default;

void HMacros::AddBuiltIns() {
    const bool nt = IsWinNT();
    Add(L"%PROGRAMFILESDIR%",
        ReadRegString(HKEY_LOCAL_MACHINE, CURRENT_VERSION_KEY, L"ProgramFilesDir", L""));
    Add(L"%COMMONFILESDIR%",
        ReadRegString(HKEY_LOCAL_MACHINE, CURRENT_VERSION_KEY, L"CommonFilesDir", L""));
    Add(L"%COMMONDOCUMENTS%", GetSpecialFolder(CSIDL_COMMON_DOCUMENTS));
    Add(L"%WINDIR%", GetWindowsDir());
    Add(L"%WINSYSDIR%", GetSystemDir());
    Add(L"%MyDoc%", GetSpecialFolder(CSIDL_PERSONAL));
    Add(L"%CommonAppData%", GetSpecialFolder(CSIDL_COMMON_APPDATA));
    Add(L"%AppData%", GetSpecialFolder(CSIDL_APPDATA));
    Add(L"%DESKTOP%", GetShellFolder(nt ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY));
    Add(L"%PROGRAMSMENU%", GetShellFolder(nt ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS));
    Add(L"%COMMONPICTURES%", GetSpecialFolder(CSIDL_COMMON_PICTURES));
    Add(L"%SENDTO%", GetShellFolder(CSIDL_SENDTO));
    // Needs %PROGRAMFILESDIR% to be in the table already, since Add expands at once. If that macro
    // is blank, this value becomes "\Corvane" and is marked as made from an empty macro.
    // Redefining %PROGRAMFILESDIR% later does not change this entry.
    Add(L"%CorvaneDir%", L"%PROGRAMFILESDIR%\\Corvane");
    Add(L"%CorvaneCommonDir%", L"%COMMONFILESDIR%\\Corvane");
    Add(L"%LOCALAPPDATA%", GetSpecialFolder(CSIDL_LOCAL_APPDATA));
    Add(L"%VIRTUALSTORE%", GetSpecialFolder(CSIDL_LOCAL_APPDATA) + L"\\VirtualStore");
    // With program files in "C:\Program Files" the value ends in "\VirtualStore\Program Files".
    Add(L"%VS_PROGRAMFILES%",
        GetSpecialFolder(CSIDL_LOCAL_APPDATA) + L"\\VirtualStore" + Tail(GetProgramFilesDir()));
    Add(L"%VS_COMMONFILES%",
        GetSpecialFolder(CSIDL_LOCAL_APPDATA) + L"\\VirtualStore" + Tail(GetCommonFilesDir()));
    Add(L"%VS_PROGRAMDATA%", GetSpecialFolder(CSIDL_LOCAL_APPDATA) + L"\\VirtualStore" +
                                 Tail(GetSpecialFolder(CSIDL_COMMON_APPDATA)));
    Add(L"%VS_WINDOWS%",
        GetSpecialFolder(CSIDL_LOCAL_APPDATA) + L"\\VirtualStore" + Tail(GetWindowsDir()));
}

// A known name is overwritten in its old slot, so it keeps its rank in Find's search. A value may
// mention its own macro: it then takes in the previous value.
void HMacros::Add(const std::wstring& aMacro, const std::wstring& aValue) {
    const std::wstring name = winepfx::AsciiUpper(aMacro);
    // Expanded with the table as it stands before this definition.
    std::wstring value = Apply(aValue);
    // A value made from an empty macro ("C:\Program Files\%VENDOR%") keeps
    // that macro's name: the entries that use it are refused for it.
    std::wstring emptySource;
    // Looks up the same occurrence that Apply just expanded. The mark passes along a chain: with
    // %VENDOR% empty, %A% made from "%VENDOR%\x" and %B% made from "%A%\y" both carry %VENDOR%.
    if (const auto used = Find(aValue); used && IsBlank(mValues[used->index]))
        emptySource = mMacros[used->index];
    else if (used)
        emptySource = mEmptySources[used->index];
    for (std::size_t i = 0; i < mMacros.size(); ++i) {
        if (mMacros[i] == name) {
            mMacros[i] = name;
            mValues[i] = std::move(value);
            mEmptySources[i] = std::move(emptySource);
            return;
        }
    }
    mMacros.push_back(name);
    mValues.push_back(std::move(value));
    mEmptySources.push_back(std::move(emptySource));
}

// Table order decides, not the order in the string: in "%WINDIR%\%PROGRAMFILESDIR%" the earlier
// defined %PROGRAMFILESDIR% is found, at position 9. The position also fits the original string
// because AsciiUpper keeps the length.
std::optional<HMacros::Occurrence> HMacros::Find(const std::wstring& aString) const {
    const std::wstring upper = winepfx::AsciiUpper(aString);
    for (std::size_t i = 0; i < mMacros.size(); ++i) {
        const auto pos = upper.find(mMacros[i]);
        if (pos != std::wstring::npos)
            return Occurrence{i, pos};
    }
    return std::nullopt;
}

// The inserted value is not searched again, and a second macro in the string stays as text.
std::wstring HMacros::Apply(const std::wstring& aString) const {
    const auto found = Find(aString);
    if (!found)
        return aString;
    std::wstring result = aString;
    result.replace(found->position, mMacros[found->index].size(), mValues[found->index]);
    return result;
}

std::optional<std::wstring> HMacros::Refusal(const std::wstring& aString) const {
    const auto found = Find(aString);
    if (!found)
        return std::nullopt;
    const std::wstring& name = mMacros[found->index];
    const std::wstring& value = mValues[found->index];
    // This return also guarantees that the value is not empty, which front() and back() below
    // depend on.
    if (IsBlank(value))
        return L"macro " + name + L" is empty";
    if (!mEmptySources[found->index].empty())
        return L"macro " + mEmptySources[found->index] + L" is empty";
    // For "%X%\Sub" `end` is 3, the index of the backslash; a value of "C:\" would give "C:\\Sub"
    // and is refused.
    const std::size_t end = found->position + name.size();
    const bool separatorBefore = found->position > 0 && IsSeparator(aString[found->position - 1]);
    const bool separatorAfter = end < aString.size() && IsSeparator(aString[end]);
    if ((separatorBefore && IsSeparator(value.front())) ||
        (separatorAfter && IsSeparator(value.back())))
        return L"macro " + name + L" leaves a separator doubled (its value is \"" + value + L"\")";
    // A string that is just "%X%" is refused here too when the value is "C:\".
    if (end == aString.size() && IsSeparator(value.back()))
        return L"macro " + name + L" leaves a separator trailing (its value is \"" + value + L"\")";
    return std::nullopt;
}
