// Stitch decoder: any input converts or is refused; a conversion always ends
// in a move list that a walker can finish.
#include "MemoryFile.h"

#include "CompiledDesign.h"
#include "MoveListReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UniqueFd source = MemoryFileWith(data, size);
    UniqueFd target = MemoryFileWith(nullptr, 0);
    BufferedWriter writer(target.Get());
    const CompiledConversion compiled = WriteCompiledDesign(source.Get(), writer);
    if (!compiled.result.ok) {
        if (compiled.result.message.empty())
            std::abort();
        return 0;
    }
    if (!IsCompiledDesign(target.Get()))
        std::abort();
    std::int64_t records = 0;
    if (!CheckCompiledDesign(target.Get(), &records).ok || records != compiled.recordCount ||
        records < 2)
        std::abort();
    const off_t length = ::lseek(target.Get(), 0, SEEK_END);
    if (length != MOVE_LIST_OFFSET + 12 * records)
        std::abort();
    return 0;
}
