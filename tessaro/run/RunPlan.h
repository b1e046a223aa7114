// The packets of a run, worked out as the run goes: what the pass stepper
// decides for each record of the design, the packet built from it, and the
// speed control's state once the run has come that far (a run that stops
// early leaves the speed control where it stopped). A packet needs no more
// of the design than the records its look-ahead reads, so a run streams
// through the design and its memory does not grow with it.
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

// The operator's text for a move no packet can carry.
inline constexpr const char* MOVE_TOO_LONG_TEXT =
    "a move is longer than the machine takes in one move (655.35 mm on an axis)";

// A source of a run's packets in sending order, read once from the start.
class PlannedPackets {
public:
    virtual ~PlannedPackets() = default;
    // The next packet; false after the end packet, or on a fault (Error()).
    virtual bool Next(PlannedPacket& packet) = 0;
    // Ok while the packets go on and once the end packet came.
    virtual const DesignResult& Error() const = 0;
};

// The run pass over the open design from byte 512 to its end record, one
// packet at a time. It keeps its own speed control, started from `speed`.
class RunPlanner final : public PlannedPackets {
public:
    RunPlanner(int fd, bool placeFirst, RunSpeed speed);
    RunPlanner(const RunPlanner&) = delete;
    RunPlanner& operator=(const RunPlanner&) = delete;

    bool Next(PlannedPacket& packet) override;
    const DesignResult& Error() const override { return m_error; }
    // The first record only placed the plot (known once a packet came).
    bool PlaceStart() const { return m_placeStart; }
    // The fault was a move longer than a packet carries, in the record at
    // RecordOffset().
    bool MoveTooLong() const { return m_moveTooLong; }
    std::int64_t RecordOffset() const { return m_pass.RecordOffset(); }

private:
    RunSpeed m_speed; // the pass's stepper advances it
    DesignPass m_pass;
    bool m_placeStart = false;
    bool m_ended = false;
    bool m_moveTooLong = false;
    DesignResult m_error;
};

// What the settings block needs before the first packet goes out, counted
// in a first pass over the design.
struct RunOutline {
    // The first record only places the plot (a run that follows SEND).
    bool placeStart = false;
    // The speed control's state the run starts from.
    RunSpeed startSpeed;
    // The count the settings block carries: every packet of the transfer,
    // the end packet included.
    std::int32_t moveCount = 0;
    std::int32_t MoveCount() const { return moveCount; }
    // The sequins the machine drops: every packet but the end packet.
    std::int32_t SequinCount() const { return moveCount > 0 ? moveCount - 1 : 0; }
};

// Counts the run pass over the open design; the packets themselves are
// planned again as they are sent (RunPlanner). A fault of the file, or a
// move longer than a packet carries, is refused.
DesignResult OutlineRun(int fd, bool placeFirst, RunSpeed speed, RunOutline& outline);

// The whole run at once, for a small design (a test's, a tool's): every
// packet in memory.
struct RunPlan {
    bool placeStart = false;
    // In sending order; the last is the end packet.
    std::vector<PlannedPacket> packets;
    std::int32_t MoveCount() const { return static_cast<std::int32_t>(packets.size()); }
    std::int32_t SequinCount() const {
        return packets.empty() ? 0 : static_cast<std::int32_t>(packets.size()) - 1;
    }
};

// Plans the whole run pass; `speed` is advanced as the pass goes. A fault
// of the file, or a move longer than a packet carries, is refused with
// nothing planned.
DesignResult PlanRun(int fd, bool placeFirst, RunSpeed& speed, RunPlan& plan);
