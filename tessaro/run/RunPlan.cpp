/*
 * Turns the steps of a design pass into move packets, one per call, with two whole-run walks on
 * top: one keeps only the count, the other every packet. Both loop until Next returns false and
 * only then read Error, because false ends a finished run as well as a faulty one.
 */
#include "run/RunPlan.h"

#include <optional>

// m_speed is declared before m_pass, so it is set when the pass receives it; Next copies its
// advanced state into each packet.
RunPlanner::RunPlanner(int fd, bool placeFirst, RunSpeed speed)
    : m_speed(speed), m_pass(fd, PassMode::Run, placeFirst, m_speed) {}

bool RunPlanner::Next(PlannedPacket& packet) {
    if (m_ended || !m_error.ok)
        return false;
    PassStep step;
    while (m_pass.Next(step)) {
        if (step.kind == PassStep::Kind::Skip)
            continue;
        if (step.kind == PassStep::Kind::PlaceStart) {
            m_placeStart = true;
            continue;
        }
        const std::optional<MovePacket> built =
            BuildMovePacket(step.delta.dx, step.delta.dy, step.moveType, step.speed, step.longMove);
        if (!built) {
            m_moveTooLong = true;
            m_error = DesignResult::Fail(MOVE_TOO_LONG_TEXT);
            return false;
        }
        packet = {step, *built, m_speed};
        m_ended = step.kind == PassStep::Kind::End;
        return true;
    }
    // A pass that stops without an End step and without a fault of its own still becomes a fault,
    // so a design cut short does not pass for a finished run.
    m_error =
        m_pass.Error().ok ? DesignResult::Fail("the design has no end record") : m_pass.Error();
    return false;
}

DesignResult OutlineRun(int fd, bool placeFirst, RunSpeed speed, RunOutline& outline) {
    outline = RunOutline{};
    RunPlanner planner(fd, placeFirst, speed);
    PlannedPacket packet;
    std::int32_t count = 0;
    while (planner.Next(packet))
        ++count;
    if (!planner.Error().ok)
        return planner.Error();
    outline.placeStart = planner.PlaceStart();
    outline.startSpeed = speed;
    outline.moveCount = count;
    return DesignResult::Ok();
}

DesignResult PlanRun(int fd, bool placeFirst, RunSpeed& speed, RunPlan& plan) {
    plan = RunPlan{};
    RunPlanner planner(fd, placeFirst, speed);
    PlannedPacket packet;
    while (planner.Next(packet)) {
        plan.packets.push_back(packet);
        // After a fault the plan is emptied, but the caller's speed stays where the last built
        // packet left it.
        speed = packet.speedAfter;
    }
    if (!planner.Error().ok) {
        plan = RunPlan{};
        return planner.Error();
    }
    plan.placeStart = planner.PlaceStart();
    return DesignResult::Ok();
}
