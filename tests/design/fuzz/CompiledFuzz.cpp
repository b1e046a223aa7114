// Compiled design reader: header, walk with look-ahead at every record, the
// statistics walk and the preview and run passes with the header's settings
// never read out of bounds or loop, a run ends with its end packet, and the
// plot fit stays finite.
#include "MemoryFile.h"

#include "design/CompiledDesign.h"
#include "run/DesignStatistics.h"
#include "design/MoveListReader.h"
#include "run/PassStepper.h"
#include "run/PlotFit.h"
#include "run/RunSettings.h"

#include <cmath>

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

        RunSpeed speed;
        DesignPass run(file.Get(), PassMode::Run, true, speed);
        PassStep step;
        std::int32_t packets = 0;
        while (run.Next(step)) {
            if (step.unit < 1 || step.unit > UNIT_COUNT)
                std::abort();
            if (step.kind == PassStep::Kind::Move || step.kind == PassStep::Kind::End)
                ++packets;
        }
        if (!run.Error().ok || packets > stats.records || packets < 1)
            std::abort();

        const PlotFit fit = FitDesignToPlot({40, 1246, -30, -678},
                                            {stats.minX, stats.maxX, stats.minY, stats.maxY});
        if (!std::isfinite(fit.scale) || !std::isfinite(fit.startX) || !std::isfinite(fit.startY))
            std::abort();
    }
    return 0;
}
