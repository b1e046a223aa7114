/*
 * Finds the arguments that look like switches but match no known name, and words the error for one
 * of them. Both functions read KNOWN_SWITCHES, so a new switch must stand in that table to be
 * accepted.
 */
#include "form/Switches.h"

#include "engine/ConfigCheck.h"
#include "platform/Text.h"
#include "support/Params.h"

namespace {

// Matched by prefix against the argument without its "/" or "-".
const wchar_t* const KNOWN_SWITCHES[] = {L"PREVIEW", L"LOG", L"ZIP", L"UNZIP", L"CONFIG="};

} // namespace

std::vector<std::wstring> UnknownSwitches() {
    std::vector<std::wstring> unknown;
    for (const std::wstring& argument : OptionArguments()) {
        if (argument.empty() || argument.starts_with(L"--") ||
            (argument[0] != L'/' && argument[0] != L'-'))
            continue;
        const std::wstring rest = winepfx::AsciiUpper(argument.substr(1));
        bool known = false;
        // "/logfile" becomes "LOGFILE" and passes by its start "LOG"; a lone "/" leaves nothing to
        // compare and is unknown.
        for (const wchar_t* name : KNOWN_SWITCHES)
            known = known || (!rest.empty() && rest.starts_with(name));
        if (!known)
            unknown.push_back(argument);
    }
    return unknown;
}

std::wstring UnknownSwitchMessage(const std::wstring& aSwitch) {
    std::vector<std::wstring> names;
    for (const wchar_t* name : KNOWN_SWITCHES)
        names.push_back(std::wstring(L"/") + name);
    // Relies on CONFIG= being the last entry of the table, which makes the shown name
    // "/CONFIG=FILE".
    names.back() += L"FILE";
    std::wstring message = L"unknown switch '" + aSwitch + L"', nothing was done.";
    // The first character is replaced by "/" to match the names: "-zipp" is compared as "/zipp".
    const std::wstring nearest =
        aSwitch.size() > 1 ? NearestName(L"/" + aSwitch.substr(1), names) : L"";
    if (!nearest.empty())
        message += L" Did you mean " + nearest + L"?";
    message += L" The switches are";
    for (const std::wstring& name : names)
        message += L" " + name;
    return message + L" (also with \"-\"), and --help lists them all.";
}
