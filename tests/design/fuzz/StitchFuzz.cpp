// Stitch decoder: any input converts or is refused; a conversion always ends
// in a move list that a walker can finish.
#include "MemoryFile.h"

#include "design/CompiledDesign.h"
#include "design/MoveListReader.h"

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
    MoveListReader reader(target.Get());
    MoveRecord record;
    while (reader.Next(record)) {
    }
    const std::int64_t records = reader.RecordsRead();
    if (!reader.Finished() || records != compiled.recordCount || records < 2)
        std::abort();
    // The full check adds only the machine's limits (the compile of a file
    // on disk refuses such designs before replacing anything).
    const DesignResult checked = CheckCompiledDesign(target.Get());
    if (!checked.ok && checked.message.find("655.35 mm") == std::string::npos &&
        checked.message.find("10 km") == std::string::npos)
        std::abort();
    const off_t length = ::lseek(target.Get(), 0, SEEK_END);
    if (length != MOVE_LIST_OFFSET + 12 * records)
        std::abort();
    return 0;
}
