// Registry hive text: whatever parses must serialise to the same bytes,
// parse again to the same keys, and survive a key and a value deletion
// with a result that still loads.
#include "platform/HiveFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    winepfx::HiveFile hive;
    try {
        hive = winepfx::HiveFile::Parse(text);
    } catch (const winepfx::HiveFormatError&) {
        return 0;
    }
    if (hive.Serialize() != text) {
        std::abort();
    }
    const winepfx::HiveFile again = winepfx::HiveFile::Parse(hive.Serialize());
    if (again.Keys().size() != hive.Keys().size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < hive.Keys().size(); ++i) {
        if (again.Keys()[i].path != hive.Keys()[i].path ||
            again.Keys()[i].values.size() != hive.Keys()[i].values.size()) {
            std::abort();
        }
    }
    if (hive.Keys().empty()) {
        return 0;
    }
    // A deletion whose result would not load throws; that is a fault here.
    winepfx::HiveFile changed = hive;
    const auto& last = hive.Keys().back();
    if (!last.values.empty()) {
        changed.DeleteValue(last.path, last.values.front().name);
    }
    changed.DeleteSubtree(hive.Keys().front().path);
    winepfx::HiveFile::Parse(changed.Serialize());
    return 0;
}
