// Arbitrary bytes as a compressed configuration: either a clear error or
// data that compresses and decompresses back to itself.
#include "support/Zip.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> plain;
    try {
        plain =
            DecompressBytes(std::string_view(reinterpret_cast<const char*>(data), size), L"input");
    } catch (const ECleanError&) {
        return 0;
    }
    const std::string_view view(reinterpret_cast<const char*>(plain.data()), plain.size());
    const auto packed = CompressBytes(view);
    const auto back = DecompressBytes(
        std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size()), L"again");
    if (back != plain) {
        std::abort();
    }
    return 0;
}
