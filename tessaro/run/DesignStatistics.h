// The statistics walk of a design load: positions and extents, records per
// unit for the tape rule, colour blocks, the number of moves a run sends and
// the frame positioning offsets.
#pragma once

#include "design/DesignResult.h"
#include "run/RunSettings.h"

#include <cstdint>

struct DesignStatistics {
    std::int64_t records = 0;      // records of the move list, end record included
    std::int32_t colourBlocks = 1; // 1 + records carrying REC_COLOR_CHANGE
    std::int32_t minX = 0;         // extents of the running position, origin included
    std::int32_t maxX = 0;
    std::int32_t minY = 0;
    std::int32_t maxY = 0;
    std::int32_t unitCounts[UNIT_COUNT] = {}; // unit k at [k - 1]
    // Move packets a run sends (the count the settings block carries): every
    // record but the end record and the colour changes without movement that
    // a pass folds into the next record.
    std::int32_t moves = 0;
    // A colour change would wrap to unit 1 while unit 1 is sized None: such
    // a design cannot be sent with the current unit sizes.
    bool unitWrapBlocked = false;
    std::int32_t middleOffsetX = 0;
    std::int32_t middleOffsetY = 0;
    std::int32_t edgeOffsetX = 0;
    std::int32_t edgeOffsetY = 0;
};

// Walks the move list of the open compiled design from byte 512 to its first
// REC_END record, the unit cycle following g_unitSize. Refuses a list without
// an end record and one beyond the machine's limits (MoveListGeometry).
DesignResult WalkDesignStatistics(int fd, DesignStatistics& stats);

// g_designWidth, g_designHeight and the tape lengths of a walked design.
void ApplyDesignStatistics(const DesignStatistics& stats);
