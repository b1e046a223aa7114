// The limits every move list must keep to be worked by the machine: each
// move fits the 16 bits per axis of the machine's move packet, and every
// position stays within 10 km of the origin, so that extents, offsets and
// trace moves computed from them never leave the 32-bit range. Compiling,
// checking and loading a design all apply these limits, so a design the
// load would refuse is never written in the first place.
#pragma once

#include "design/DesignResult.h"
#include "design/MoveRecord.h"

#include <cstdint>

// The largest move per axis a move packet carries, in 0.01 mm (655.35 mm).
inline constexpr std::int32_t MAX_MOVE_PER_AXIS = 65535;
// The farthest a position may lie from the origin on an axis (10 km).
inline constexpr std::int64_t MAX_POSITION_FROM_ORIGIN = 1000000000;

class MoveListGeometry {
public:
    // Adds the next record's displacement; `recordOffset` is where the
    // record lies, for the message of a refusal.
    DesignResult Add(const MoveDelta& delta, std::int64_t recordOffset);

    // Running position and extents, the origin included.
    std::int32_t X() const { return static_cast<std::int32_t>(m_x); }
    std::int32_t Y() const { return static_cast<std::int32_t>(m_y); }
    std::int32_t MinX() const { return static_cast<std::int32_t>(m_minX); }
    std::int32_t MaxX() const { return static_cast<std::int32_t>(m_maxX); }
    std::int32_t MinY() const { return static_cast<std::int32_t>(m_minY); }
    std::int32_t MaxY() const { return static_cast<std::int32_t>(m_maxY); }

private:
    std::int64_t m_x = 0, m_y = 0;
    std::int64_t m_minX = 0, m_maxX = 0, m_minY = 0, m_maxY = 0;
};
