/*
 * Looks for a switch among the program's arguments, marked by a dash or slash and compared without
 * regard to ASCII case.
 */
#include "Params.h"

#include "ProgramInfo.h"
#include "Text.h"

bool HasSwitch(const std::wstring& aName) {
    const std::wstring name = winepfx::AsciiUpper(aName);
    for (const auto& argument : winepfx::ProgramArguments()) {
        if (argument.empty() || (argument[0] != L'-' && argument[0] != L'/')) {
            continue;
        }
        const std::wstring rest = winepfx::AsciiUpper(argument.substr(1));
        // A prefix is enough: "/zipall" matches "ZIP", but "/unzip" does not.
        if (!rest.empty() && rest.starts_with(name)) {
            return true;
        }
    }
    return false;
}
