/*
 * Sums moves into a running position and its extents, refusing a move or position beyond the
 * machine's limits. Records must be added in list order, since each position builds on the last.
 */
#include "design/MoveListGeometry.h"

#include <algorithm>
#include <cstdlib>

DesignResult MoveListGeometry::Add(const MoveDelta& delta, std::int64_t recordOffset) {
    // Widened first, so that the absolute value of INT32_MIN is defined. A move of 65535 passes
    // and 65536 is refused, before the position changes.
    const std::int64_t dx = delta.dx;
    const std::int64_t dy = delta.dy;
    if (std::llabs(dx) > MAX_MOVE_PER_AXIS || std::llabs(dy) > MAX_MOVE_PER_AXIS)
        // Every stitch and jump between two events is one move, so only a
        // sequin drop on the way shortens it.
        return DesignResult::Fail(
            "a single move of more than 655.35 mm on an axis, which the machine cannot take: "
            "split the jump in the embroidery program with a sequin drop on its way, so that "
            "no two sequin drops lie more than 655.35 mm apart, and save the file again",
            recordOffset);
    m_x += dx;
    m_y += dy;
    if (std::llabs(m_x) > MAX_POSITION_FROM_ORIGIN || std::llabs(m_y) > MAX_POSITION_FROM_ORIGIN)
        return DesignResult::Fail("design reaches a position more than 10 km from its origin",
                                  recordOffset);
    m_minX = std::min(m_minX, m_x);
    m_maxX = std::max(m_maxX, m_x);
    m_minY = std::min(m_minY, m_y);
    m_maxY = std::max(m_maxY, m_y);
    return DesignResult::Ok();
}
