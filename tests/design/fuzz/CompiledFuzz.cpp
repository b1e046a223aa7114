// Compiled design reader: header, walk with look-ahead at every record and the
// statistics walk with the header's settings never read out of bounds or loop.
#include "MemoryFile.h"

#include "CompiledDesign.h"
#include "DesignStatistics.h"
#include "MoveListReader.h"
#include "RunSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UniqueFd file = MemoryFileWith(data, size);
    IsCompiledDesign(file.Get());
    DesignHeader header;
    if (!ReadDesignHeader(file.Get(), header).ok)
        return 0;

    ResetRunSettings();
    ApplyDesignHeader(header);
    DeriveWorkAreaYLimit(YLimitContext::DesignLoad);
    DeriveRepeatIntervals();

    MoveListReader reader(file.Get());
    MoveRecord record;
    MoveRecord ahead[MAX_LOOK_AHEAD];
    std::int64_t walked = 0;
    while (reader.Next(record)) {
        DecodeMoveRecord(record);
        const int seen = reader.LookAhead(ahead, MAX_LOOK_AHEAD);
        if (seen < 0 || seen > MAX_LOOK_AHEAD)
            std::abort();
        if (++walked > static_cast<std::int64_t>(size / MOVE_RECORD_SIZE))
            std::abort();
    }
    if (reader.Finished() == !reader.Error().ok)
        std::abort();

    DesignStatistics stats;
    if (WalkDesignStatistics(file.Get(), stats).ok) {
        if (stats.records != walked || stats.moves >= stats.records)
            std::abort();
        ApplyDesignStatistics(stats);
    }
    return 0;
}
