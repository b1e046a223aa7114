/*
 * Steps through the design once and collects a packet for each step that sends something, stopping
 * at the end packet. Any failure empties the plan, so a caller never gets part of a run.
 */
#include "run/RunPlan.h"

#include <optional>

DesignResult PlanRun(int fd, bool placeFirst, RunSpeed& speed, RunPlan& plan) {
    plan = RunPlan{};
    DesignPass pass(fd, PassMode::Run, placeFirst, speed);
    PassStep step;
    while (pass.Next(step)) {
        if (step.kind == PassStep::Kind::Skip)
            continue;
        if (step.kind == PassStep::Kind::PlaceStart) {
            plan.placeStart = true;
            continue;
        }
        const std::optional<MovePacket> packet =
            BuildMovePacket(step.delta.dx, step.delta.dy, step.moveType, step.speed, step.longMove);
        if (!packet) {
            plan = RunPlan{};
            return DesignResult::Fail(
                "a move is longer than the machine takes in one move (655.35 mm on an axis)");
        }
        // Stores a copy of the speed state as it stands after this step, which a resumed transfer
        // later reads back.
        plan.packets.push_back({step, *packet, speed});
        if (step.kind == PassStep::Kind::End)
            return DesignResult::Ok();
    }
    plan = RunPlan{};
    return pass.Error().ok ? DesignResult::Fail("the design has no end record") : pass.Error();
}
