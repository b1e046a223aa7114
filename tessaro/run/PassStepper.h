// What a pass over a compiled design decides for each record, without a
// window or a port: whether the record only places the plot, is folded into
// the next one (a colour change without movement), is a move or the end;
// which unit it belongs to; and in a run pass the move type, the speed and
// the long flag of its packet. The run control's passes and run plan,
// tessaro-cli and the statistics walk all step through a design with it.
#pragma once

#include "design/DesignResult.h"
#include "design/MoveListReader.h"
#include "design/MoveRecord.h"

#include <cstdint>

enum class PassMode { Preview, Run };

// Fixed numbers of the speed control.
inline constexpr std::int32_t LONG_MOVE_THRESHOLD = 1100; // 11 mm on an axis
inline constexpr std::int32_t LOOK_AHEAD_FAR = 800;       // 1100 - 300
inline constexpr std::int32_t LOOK_AHEAD_MID = 650;       // 1100 - 450
inline constexpr std::int32_t LOOK_AHEAD_NEAR = 550;      // 1100 - 550
inline constexpr std::int32_t SLOW_DOWN_STEP = 7;
inline constexpr std::int32_t SLOW_DOWN_FLOOR = 45;
inline constexpr std::int32_t RAMP_UP_STEP = 5;
inline constexpr std::int32_t RAMP_UP_RECORDS = 6;

// The speed control's state that outlives a pass: the speed of the last
// packet and the ramp-up count. One per loaded design.
struct RunSpeed {
    std::int32_t speed = 0;
    std::int32_t rampUp = 0;
};

struct PassStep {
    enum class Kind {
        Skip,       // colour change without movement: folded into the next record
        PlaceStart, // first record of a run: only places the plot at the origin
        Move,       // drawn (and sent in a run), counted
        End,        // the end record: sent in a run, drawn in a preview, not counted
    };
    Kind kind = Kind::Move;
    MoveDelta delta;           // design displacement of the record
    bool colourChange = false; // the record's own flag or one folded into it
    int unit = 1;              // unit whose sequin this is (after a colour change's advance)
    // A colour change would have to wrap to unit 1 while unit 1 is sized
    // None: the unit stays 1. A run cannot be sent with such settings.
    bool unitWrapBlocked = false;
    // Run pass only: the packet.
    int moveType = 0; // MOVE_PLAIN, MOVE_COLOR_CHANGE or MOVE_END
    std::int32_t speed = 0;
    bool longMove = false;
};

// Decides record after record of one pass. The records are fed in list
// order; in a run pass each ordinary record needs the (up to five) records
// that follow it for the look-ahead.
class PassStepper {
public:
    // placeFirst: the first record only places the plot (a run that talks to
    // the machine, which already stands at the design's origin).
    PassStepper(PassMode mode, bool placeFirst, RunSpeed& speed);

    PassStep Step(const MoveRecord& record, const MoveRecord* ahead = nullptr, int aheadCount = 0);

    PassMode Mode() const { return m_mode; }
    int CurrentUnit() const { return m_unit; }
    // A colour change of this pass met a unit 1 sized None (see PassStep).
    bool UnitWrapBlocked() const { return m_wrapBlocked; }

private:
    void AdvanceUnit(PassStep& step);
    void ControlSpeed(const MoveRecord* ahead, int aheadCount);

    PassMode m_mode;
    bool m_placeFirst;
    RunSpeed& m_speed;
    int m_unit = 1;
    bool m_pendingColourChange = false;
    std::int32_t m_slowDown = 0;
    bool m_wrapBlocked = false;
};

// The slow-down count the look-ahead sets from the records after an ordinary
// record, or -1 when it leaves the count as it is.
std::int32_t LookAheadSlowDown(const MoveRecord* ahead, int aheadCount);

// One pass over the move list of an open compiled design, from byte 512 to
// its first end record.
class DesignPass {
public:
    DesignPass(int fd, PassMode mode, bool placeFirst, RunSpeed& speed);

    // The next step; false once the end step has been returned, or on a
    // fault of the file (Error()).
    bool Next(PassStep& step);
    const DesignResult& Error() const { return m_reader.Error(); }
    const PassStepper& Stepper() const { return m_stepper; }
    // Offset of the record the last step came from.
    std::int64_t RecordOffset() const { return m_recordOffset; }

private:
    MoveListReader m_reader;
    PassStepper m_stepper;
    std::int64_t m_recordOffset = 0;
};
