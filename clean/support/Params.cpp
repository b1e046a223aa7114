#include "support/Params.h"

#include "platform/ProgramInfo.h"
#include "platform/Text.h"

namespace {

const wchar_t* const CONFIG_LONG = L"--config";
const wchar_t* const CONFIG_LONG_WITH_VALUE = L"--config=";
const wchar_t* const CONFIG_SWITCH = L"CONFIG=";

std::wstring AsciiLower(const std::wstring& aText) {
    std::wstring lower = aText;
    for (auto& c : lower)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return lower;
}

bool StartsWithSwitchCharacter(const std::wstring& aArgument) {
    return !aArgument.empty() && (aArgument[0] == L'-' || aArgument[0] == L'/');
}

} // namespace

// The arguments that are options, with the FILE after "--config" left out.
std::vector<std::wstring> OptionArguments() {
    std::vector<std::wstring> options;
    const std::vector<std::wstring> arguments = winepfx::ProgramArguments();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        options.push_back(arguments[i]);
        // Skipping here keeps a file named like an option, as in --config --log, from counting as
        // a switch. When --config comes last, the index merely passes the end and the loop stops.
        if (arguments[i] == CONFIG_LONG)
            ++i;
    }
    return options;
}

bool HasSwitch(const std::wstring& aName) {
    const std::wstring name = winepfx::AsciiUpper(aName);
    const std::wstring longForm = L"--" + AsciiLower(aName);
    for (const auto& argument : OptionArguments()) {
        if (argument.starts_with(L"--")) {
            if (argument == longForm)
                return true;
            continue;
        }
        if (!StartsWithSwitchCharacter(argument))
            continue;
        const std::wstring rest = winepfx::AsciiUpper(argument.substr(1));
        if (!rest.empty() && rest.starts_with(name))
            return true;
    }
    return false;
}

std::optional<std::wstring> ConfigOption() {
    std::optional<std::wstring> file;
    const std::vector<std::wstring> arguments = winepfx::ProgramArguments();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& argument = arguments[i];
        if (argument == CONFIG_LONG) {
            file = i + 1 < arguments.size() ? arguments[++i] : std::wstring();
        } else if (argument.starts_with(CONFIG_LONG_WITH_VALUE)) {
            file = argument.substr(std::wstring(CONFIG_LONG_WITH_VALUE).size());
        } else if (!argument.starts_with(L"--") && StartsWithSwitchCharacter(argument) &&
                   winepfx::AsciiUpper(argument.substr(1)).starts_with(CONFIG_SWITCH)) {
            // Only the comparison uses an upper-case copy; the file name is cut from the argument
            // as typed. For /Config=a.ini the cut is at 1 + 7 = 8, which leaves a.ini.
            file = argument.substr(1 + std::wstring(CONFIG_SWITCH).size());
        }
    }
    return file;
}

std::vector<std::wstring> UnknownLongOptions() {
    std::vector<std::wstring> unknown;
    for (const auto& argument : OptionArguments()) {
        if (!argument.starts_with(L"--") || argument.starts_with(CONFIG_LONG_WITH_VALUE))
            continue;
        bool known = false;
        // The comparison is exact, so --LOG and --log=x are both reported.
        for (const wchar_t* option : CLI_LONG_OPTIONS)
            known = known || argument == option;
        if (!known)
            unknown.push_back(argument);
    }
    return unknown;
}
