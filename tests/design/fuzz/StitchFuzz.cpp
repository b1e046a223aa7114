// Stitch decoder: any input converts or is refused; a conversion always ends
// in a move list that a walker can finish; a design the load takes comes
// back byte for byte through a DST export and a second conversion.
#include "MemoryFile.h"

#include "design/CompiledDesign.h"
#include "design/DstExport.h"
#include "design/MoveListReader.h"

#include <vector>

namespace {

std::vector<std::uint8_t> WholeFile(int fd) {
    const off_t length = ::lseek(fd, 0, SEEK_END);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length < 0 ? 0 : length));
    if (!bytes.empty() && ::pread(fd, bytes.data(), bytes.size(), 0) != length)
        std::abort();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UniqueFd source = MemoryFileWith(data, size);
    UniqueFd target = MemoryFileWith(nullptr, 0);
    BufferedWriter writer(target.Get());
    // The last byte picks the name the file is known by and whether an
    // unterminated file is taken.
    StitchDecodeOptions options;
    const std::uint8_t pick = size > 0 ? data[size - 1] : 0;
    options.fileName = pick & 1 ? "design.dsb" : "design.dst";
    options.acceptUnterminated = (pick & 2) != 0;
    const CompiledConversion compiled = WriteCompiledDesign(source.Get(), writer, options);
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
    if (!checked.ok)
        return 0;

    UniqueFd dst = MemoryFileWith(nullptr, 0);
    BufferedWriter dstWriter(dst.Get());
    DstExportCounts counts;
    if (!WriteDstStitchFile(target.Get(), dstWriter, "FUZZ", counts).ok ||
        counts.recordsInOtherForm != 0)
        std::abort();
    UniqueFd back = MemoryFileWith(nullptr, 0);
    BufferedWriter backWriter(back.Get());
    const CompiledConversion again = WriteCompiledDesign(dst.Get(), backWriter);
    if (!again.result.ok || WholeFile(back.Get()) != WholeFile(target.Get()))
        std::abort();
    return 0;
}
