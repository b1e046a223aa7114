// Where a run stands, as the operator is told: the sequin reached in the
// full run's numbering (sequin k is packet k; the end packet is no sequin),
// the colour block and unit being worked, and the time left at the pace the
// machine keeps while it works. A gap between packets far longer than that
// pace (a colour stop, a pause, a stall) is time the machine stood: it does
// not count as pace, and while the machine stands the text says so instead
// of a time left that would only freeze.
#pragma once

#include "run/PassStepper.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// Before the pace is known, a gap this long is a stand (the moment the run
// counts as not making progress).
inline constexpr std::chrono::milliseconds STAND_BEFORE_PACE{3000};
// Once it is known, a gap is a stand when it is longer than this many
// packets' worth of pace, and never shorter than STAND_AT_LEAST.
inline constexpr int STAND_PACE_FACTOR = 4;
inline constexpr std::chrono::milliseconds STAND_AT_LEAST{1000};
// The pace is known once this many packets were seen going at it.
inline constexpr int PACE_AFTER_PACKETS = 5;

// "Sequin 120 of 2000 (6 %), colour block 2, unit 3, about 4 min 10 s
// left"; `standing` replaces the time left by what the machine does.
std::string RunProgressText(std::int32_t sequin, std::int32_t total, int colourBlock, int unit,
                            std::optional<std::chrono::seconds> left, bool standing = false);

class RunProgress {
public:
    using Clock = std::chrono::steady_clock;

    // A run of `sequinTotal` sequins that starts after sequin `startSequin`
    // (0 for a run from the start) in colour block `startColourBlock`.
    RunProgress(std::int32_t sequinTotal, std::int32_t startSequin = 0, int startColourBlock = 1);

    // A packet went out: `fullRunPacket` is its number in the full run (0
    // for a colour change that only brings a resumed machine to its unit).
    void NotePacket(std::int32_t fullRunPacket, const PassStep& step);
    // The packets noted since the last call went out by `now`.
    void NoteProgress(Clock::time_point now);

    std::int32_t Sequin() const { return m_sequin; }
    std::int32_t Total() const { return m_total; }
    int ColourBlock() const { return m_colourBlock; }
    int Unit() const { return m_unit; }
    // The machine has not taken a packet for longer than a stand.
    bool Standing(Clock::time_point now) const;
    // Once the pace is known and the machine is working: the time left,
    // rounded to the second.
    std::optional<std::chrono::seconds> TimeLeft(Clock::time_point now) const;
    std::string Text(Clock::time_point now) const;

private:
    Clock::duration StandLimit(int packets) const;
    bool PaceKnown() const { return m_workPackets >= PACE_AFTER_PACKETS; }

    std::int32_t m_total;
    std::int32_t m_sequin;
    int m_colourBlock;
    int m_unit = 1;
    int m_unseenPackets = 0;
    std::optional<Clock::time_point> m_lastProgress;
    Clock::duration m_workTime{0};
    int m_workPackets = 0;
};
