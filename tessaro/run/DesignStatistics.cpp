/*
 * Reads a design's records once to gather its limits, counts and start offsets, then publishes the
 * results in a separate step. Each record goes to the geometry for the limits and to a preview
 * pass that decides whether it counts as a move. WalkDesignStatistics writes to the caller's stats
 * alone; the design's globals change when ApplyDesignStatistics is called, which makes sense just
 * after a walk that returned Ok. A failed walk leaves stats partly filled.
 */
#include "run/DesignStatistics.h"

#include "design/MoveListGeometry.h"
#include "design/MoveListReader.h"
#include "run/PassStepper.h"

namespace {

constexpr std::int32_t EDGE_MARGIN = 100; // 1 mm inside the reference corner

} // namespace

DesignResult WalkDesignStatistics(int fd, DesignStatistics& stats) {
    stats = DesignStatistics{};
    MoveListReader reader(fd);
    MoveListGeometry geometry;
    // The pass decides what a run sends; the walk counts its moves.
    RunSpeed unusedSpeed;
    PassStepper pass(PassMode::Preview, false, unusedSpeed);
    MoveRecord record;
    int unit = 1;
    // Taken before each read, so the geometry is given the offset at which the record starts, not
    // the one after it.
    std::int64_t offset = reader.Offset();

    while (reader.Next(record)) {
        DesignResult added = geometry.Add(DecodeMoveRecord(record), offset);
        if (!added.ok)
            return added;
        offset = reader.Offset();

        // Units count from 1 and the array from 0. A colour change is counted for the unit in use
        // before it, as the unit advances afterwards.
        stats.unitCounts[unit - 1] += 1;
        if (record.IsColourChange()) {
            unit = NextTapeUnit(unit);
            ++stats.colourBlocks;
        }
        if (pass.Step(record).kind == PassStep::Kind::Move)
            ++stats.moves;
    }
    // Next returns false both at the end and on a read error; this check tells them apart.
    if (!reader.Error().ok)
        return reader.Error();

    stats.records = reader.RecordsRead();
    stats.unitWrapBlocked = pass.UnitWrapBlocked();
    stats.minX = geometry.MinX();
    stats.maxX = geometry.MaxX();
    stats.minY = geometry.MinY();
    stats.maxY = geometry.MaxY();

    // Positions within 10 km keep these inside the 32-bit range.
    stats.middleOffsetX =
        (g_workAreaX / 2 - EDGE_MARGIN) - (stats.maxX - stats.minX) / 2 - stats.minX;
    // The X offset above brings the design's centre to half the work area less the margin: with a
    // work area of 4000 and X from -200 to 600 it is 1900 - 400 + 200 = 1700, which moves the
    // centre from 200 to 1900. Y is not centred and uses the edge rule.
    stats.middleOffsetY = EDGE_MARGIN - stats.minY;
    // The lowest position lands on the margin: a minX of -250 gives 350, and -250 + 350 = 100.
    stats.edgeOffsetX = EDGE_MARGIN - stats.minX;
    stats.edgeOffsetY = EDGE_MARGIN - stats.minY;
    return DesignResult::Ok();
}

void ApplyDesignStatistics(const DesignStatistics& stats) {
    g_designWidth = stats.minX - stats.maxX;
    g_designHeight = stats.maxY - stats.minY;
    ComputeTapeLengths(stats.unitCounts);
}
