// Writes sequin designs as Tajima DST or Barudan DSB stitch files: every
// sequin is a drop record, colour blocks are separated by colour changes, and
// a travel too long for one record goes out as jumps (in DST outside sequin
// mode) before the drop that ends it.
#pragma once

#include "design/StitchFile.h"

#include <cstdint>
#include <string>
#include <vector>

// A point in the stitch formats' 0.1 mm steps, x to the right, y up.
struct StitchPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const StitchPoint&) const = default;
};

// The sequins of one colour block in drop order.
using SequinBlock = std::vector<StitchPoint>;

struct SequinDesign {
    std::string label; // up to 16 characters go into the file's header
    std::vector<SequinBlock> blocks;
};

// The largest step of one drop or jump record on an axis, in 0.1 mm (10 mm):
// under both formats' record limits and under the 11 mm from which a run
// marks a move as long, so only a travel longer than that is long.
inline constexpr std::int32_t MAX_RECORD_STEP = 100;
// A run marks a move as long beyond 11 mm on an axis (0.1 mm here).
inline constexpr std::int32_t LONG_MOVE_STEPS = 110;

struct EncodedStitchFile {
    std::vector<std::uint8_t> bytes; // 512-byte header, records, end code
    std::int32_t sequins = 0;        // drop records
    std::int32_t colourChanges = 0;
    // Moves a run sends with the long flag: drop-to-drop travels beyond
    // 11 mm on an axis that do not start a colour block (a colour-change
    // move is never marked long).
    std::int32_t longMoves = 0;
    StitchPoint min, max; // extents of the drops, first drop at the origin
};

EncodedStitchFile EncodeSequinStitchFile(const SequinDesign& design, StitchKind kind);
