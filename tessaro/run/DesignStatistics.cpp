#include "DesignStatistics.h"

#include "MoveListReader.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t POSITION_MIN = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t POSITION_MAX = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t EDGE_MARGIN = 100; // 1 mm inside the reference corner

bool InRange(std::int64_t value) {
    return value >= POSITION_MIN && value <= POSITION_MAX;
}

} // namespace

DesignResult WalkDesignStatistics(int fd, DesignStatistics& stats) {
    stats = DesignStatistics{};
    MoveListReader reader(fd);
    MoveRecord record;
    std::int64_t sumX = 0, sumY = 0;
    std::int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    int unit = 1;
    bool pendingColourChange = false;

    while (reader.Next(record)) {
        const MoveDelta delta = DecodeMoveRecord(record);
        sumX += delta.dx;
        sumY += delta.dy;
        if (!InRange(sumX) || !InRange(sumY))
            return DesignResult::Fail("design reaches a position beyond the 32-bit range",
                                      reader.Offset() -
                                          static_cast<std::int64_t>(MOVE_RECORD_SIZE));
        minX = std::min(minX, sumX);
        maxX = std::max(maxX, sumX);
        minY = std::min(minY, sumY);
        maxY = std::max(maxY, sumY);

        stats.unitCounts[unit - 1] += 1;
        if (record.IsColorChange()) {
            unit = NextTapeUnit(unit);
            ++stats.colourBlocks;
        }

        // The pass folds a colour change without movement into the next
        // record; the end record is sent but not counted.
        const bool colourChange = record.IsColorChange() || pendingColourChange;
        pendingColourChange = false;
        if (record.IsEnd())
            continue;
        if (colourChange && delta.dx == 0 && delta.dy == 0) {
            pendingColourChange = true;
            continue;
        }
        ++stats.moves;
    }
    if (!reader.Error().ok)
        return reader.Error();
    if (!InRange(maxX - minX) || !InRange(maxY - minY))
        return DesignResult::Fail("design extends beyond the 32-bit range");

    stats.records = reader.RecordsRead();
    stats.minX = static_cast<std::int32_t>(minX);
    stats.maxX = static_cast<std::int32_t>(maxX);
    stats.minY = static_cast<std::int32_t>(minY);
    stats.maxY = static_cast<std::int32_t>(maxY);

    const std::int64_t middleX = (g_workAreaX / 2 - EDGE_MARGIN) - (maxX - minX) / 2 - minX;
    const std::int64_t edgeX = EDGE_MARGIN - minX;
    const std::int64_t edgeY = EDGE_MARGIN - minY;
    if (!InRange(middleX) || !InRange(edgeX) || !InRange(edgeY))
        return DesignResult::Fail("design lies too far from its origin to be positioned");
    stats.middleOffsetX = static_cast<std::int32_t>(middleX);
    stats.middleOffsetY = static_cast<std::int32_t>(edgeY);
    stats.edgeOffsetX = static_cast<std::int32_t>(edgeX);
    stats.edgeOffsetY = static_cast<std::int32_t>(edgeY);
    return DesignResult::Ok();
}

void ApplyDesignStatistics(const DesignStatistics& stats) {
    g_designWidth = stats.minX - stats.maxX;
    g_designHeight = stats.maxY - stats.minY;
    ComputeTapeLengths(stats.unitCounts);
}
