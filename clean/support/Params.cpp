#include "support/Params.h"

#include "platform/ProgramInfo.h"
#include "platform/Text.h"

namespace {

std::wstring AsciiLower(const std::wstring& aText) {
    std::wstring lower = aText;
    for (auto& c : lower)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return lower;
}

} // namespace

bool HasSwitch(const std::wstring& aName) {
    const std::wstring name = winepfx::AsciiUpper(aName);
    const std::wstring longForm = L"--" + AsciiLower(aName);
    for (const auto& argument : winepfx::ProgramArguments()) {
        if (argument.starts_with(L"--")) {
            if (argument == longForm)
                return true;
            continue;
        }
        if (argument.empty() || (argument[0] != L'-' && argument[0] != L'/')) {
            continue;
        }
        const std::wstring rest = winepfx::AsciiUpper(argument.substr(1));
        if (!rest.empty() && rest.starts_with(name)) {
            return true;
        }
    }
    return false;
}

std::vector<std::wstring> UnknownLongOptions() {
    std::vector<std::wstring> unknown;
    for (const auto& argument : winepfx::ProgramArguments()) {
        if (!argument.starts_with(L"--"))
            continue;
        bool known = false;
        for (const wchar_t* option : kLongOptions)
            known = known || argument == option;
        if (!known)
            unknown.push_back(argument);
    }
    return unknown;
}
