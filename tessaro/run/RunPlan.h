// Every packet of a run, worked out before the first goes out: what the
// pass stepper decides for each record of the design, the packet built from
// it, and the speed control's state once the run has come that far (a run
// that stops early leaves the speed control where it stopped).
#pragma once

#include "design/DesignResult.h"
#include "link/MovePacket.h"
#include "run/PassStepper.h"

#include <cstdint>
#include <vector>

struct PlannedPacket {
    PassStep step;
    MovePacket packet{};
    RunSpeed speedAfter;
};

struct RunPlan {
    // The first record only places the plot (a run that follows SEND).
    bool placeStart = false;
    // In sending order; the last is the end packet.
    std::vector<PlannedPacket> packets;
    // The count the settings block carries: every packet of the transfer,
    // the end packet included (the preview counts as many marks: it draws
    // the placing record, which the run does not send, and not the end).
    std::int32_t MoveCount() const { return static_cast<std::int32_t>(packets.size()); }
    // The sequins the machine drops: every packet but the end packet.
    std::int32_t SequinCount() const {
        return packets.empty() ? 0 : static_cast<std::int32_t>(packets.size()) - 1;
    }
};

// Plans the run pass over the open design from byte 512 to its end record.
// `speed` is the speed control's state at the start and is advanced as the
// pass goes. A fault of the file, or a move longer than a packet carries,
// is refused with nothing planned.
DesignResult PlanRun(int fd, bool placeFirst, RunSpeed& speed, RunPlan& plan);
