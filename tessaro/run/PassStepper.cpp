#include "run/PassStepper.h"

#include "link/MachineProtocol.h"
#include "run/RunSettings.h"

#include <cstdlib>

namespace {

bool IsStop(const MoveRecord& record) {
    return record.IsColourChange() || record.IsEnd();
}

std::int32_t Magnitude(std::int32_t value) {
    return value < 0 ? -value : value;
}

// Slow-down counts for a stop 1, 2, 3 or 4 records ahead.
constexpr std::int32_t STOP_AHEAD_SLOW_DOWN[4] = {2, 3, 4, 6};

} // namespace

std::int32_t LookAheadSlowDown(const MoveRecord* ahead, int aheadCount) {
    for (int i = 0; i < 4; ++i) {
        if (i >= aheadCount)
            return -1;
        if (IsStop(ahead[i]))
            return STOP_AHEAD_SLOW_DOWN[i];
    }
    if (aheadCount < MAX_LOOK_AHEAD || IsStop(ahead[4]))
        return -1;
    // A long move five ahead: the stored values, whose sign does not matter.
    const std::int32_t x = Magnitude(ahead[4].x);
    const std::int32_t y = Magnitude(ahead[4].y);
    if (x > LOOK_AHEAD_FAR || y > LOOK_AHEAD_FAR)
        return 6;
    if (x > LOOK_AHEAD_MID || y > LOOK_AHEAD_MID)
        return 4;
    if (x > LOOK_AHEAD_NEAR || y > LOOK_AHEAD_NEAR)
        return 3;
    return -1;
}

PassStepper::PassStepper(PassMode mode, bool placeFirst, RunSpeed& speed)
    : m_mode(mode), m_placeFirst(placeFirst), m_speed(speed) {}

void PassStepper::AdvanceUnit(PassStep& step) {
    int next = m_unit + 1;
    if (next > UNIT_COUNT)
        next = 1;
    if (g_unitSize[next - 1] == SIZE_NONE)
        next = 1;
    // With unit 1 sized None there is no unit to go on with: the unit stays
    // 1 and the pass says so, instead of looking for one for ever.
    if (next == 1 && g_unitSize[0] == SIZE_NONE) {
        step.unitWrapBlocked = true;
        m_wrapBlocked = true;
    }
    m_unit = next;
}

void PassStepper::ControlSpeed(const MoveRecord* ahead, int aheadCount) {
    std::int32_t& speed = m_speed.speed;
    if (m_slowDown > 0) {
        --m_slowDown;
        if (speed > g_slowSpeed) {
            speed -= SLOW_DOWN_STEP;
            if (speed < SLOW_DOWN_FLOOR)
                speed = SLOW_DOWN_FLOOR;
        }
        if (m_slowDown == 0)
            m_speed.rampUp = RAMP_UP_RECORDS;
    } else if (m_speed.rampUp > 0) {
        --m_speed.rampUp;
        if (speed < g_topSpeed) {
            speed += RAMP_UP_STEP;
            m_speed.rampUp = 0;
        } else {
            speed = g_topSpeed;
        }
    } else {
        speed = g_topSpeed;
    }
    const std::int32_t count = LookAheadSlowDown(ahead, aheadCount);
    if (count >= 0)
        m_slowDown = count;
}

PassStep PassStepper::Step(const MoveRecord& record, const MoveRecord* ahead, int aheadCount) {
    PassStep step;
    step.delta = DecodeMoveRecord(record);
    const bool end = record.IsEnd();
    step.colourChange = record.IsColourChange() || m_pendingColourChange;
    m_pendingColourChange = false;

    // A list that is only its end record has nothing to place: the end goes out.
    if (m_placeFirst && !end) {
        m_placeFirst = false;
        step.kind = PassStep::Kind::PlaceStart;
        step.unit = m_unit;
        return step;
    }
    // The end record is never folded away: a colour change just before it
    // must not swallow the end of the list.
    if (step.colourChange && !end && step.delta.dx == 0 && step.delta.dy == 0) {
        m_pendingColourChange = true;
        step.kind = PassStep::Kind::Skip;
        step.unit = m_unit;
        return step;
    }
    if (step.colourChange)
        AdvanceUnit(step);
    step.unit = m_unit;
    step.kind = end ? PassStep::Kind::End : PassStep::Kind::Move;

    if (m_mode == PassMode::Run) {
        if (!step.colourChange && !end)
            ControlSpeed(ahead, aheadCount);
        // The end wins over a colour change: the end packet carries the
        // colour-change bit already, and the machine must see the end.
        if (end) {
            step.moveType = MOVE_END;
        } else if (step.colourChange) {
            step.moveType = MOVE_COLOR_CHANGE;
        } else {
            step.moveType = MOVE_PLAIN;
            step.longMove = Magnitude(step.delta.dx) > LONG_MOVE_THRESHOLD ||
                            Magnitude(step.delta.dy) > LONG_MOVE_THRESHOLD;
        }
        step.speed = m_speed.speed;
    }
    return step;
}

DesignPass::DesignPass(int fd, PassMode mode, bool placeFirst, RunSpeed& speed)
    : m_reader(fd), m_stepper(mode, placeFirst, speed) {}

bool DesignPass::Next(PassStep& step) {
    m_recordOffset = m_reader.Offset();
    MoveRecord record;
    if (!m_reader.Next(record))
        return false;
    MoveRecord ahead[MAX_LOOK_AHEAD];
    int aheadCount = 0;
    if (m_stepper.Mode() == PassMode::Run && !IsStop(record))
        aheadCount = m_reader.LookAhead(ahead, MAX_LOOK_AHEAD);
    step = m_stepper.Step(record, ahead, aheadCount);
    return true;
}
