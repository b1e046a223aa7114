// Feeds arbitrary bytes to the configuration reader and reads them back
// through every call the engine makes.
#include "support/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const IniFile ini = IniFile::FromText(bytes);
    static const wchar_t* const SECTIONS[] = {L"Config", L"Macros", L"Ligth", L"Strong", L""};
    for (const wchar_t* section : SECTIONS) {
        for (const auto& [name, value] : ini.ReadSectionValues(section)) {
            if (value.size() > IniFile::MAX_VALUE_LENGTH)
                __builtin_trap();
            if (ini.ReadString(section, name, L"") != value)
                __builtin_trap();
            (void)ini.ReadInteger(section, name, 0);
        }
    }
    (void)ini.ReadString(L"Config", L"Caption", L"");
    return 0;
}
