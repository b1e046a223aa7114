/*
 * Tracks how far a run has come and estimates the time left from the measured pace. Packets are
 * first noted as sent; the next progress call then books that batch as work time, or drops it as a
 * stand. The standing test and the time left both rest on this pace.
 */
#include "run/RunProgress.h"

#include "link/MachineProtocol.h"

#include <algorithm>
#include <cstdio>

std::string RunProgressText(std::int32_t sequin, std::int32_t total, int colourBlock, int unit,
                            std::optional<std::chrono::seconds> left, bool standing) {
    char text[200];
    // Truncated, so 1999 of 2000 shows 99 %; a total of 0 shows 0 instead of dividing by it.
    const long percent = total > 0 ? static_cast<long>(sequin) * 100 / total : 0;
    int length = std::snprintf(
        text, sizeof text, "Sequin %ld of %ld (%ld %%), colour block %d, unit %d",
        static_cast<long>(sequin), static_cast<long>(total), percent, colourBlock, unit);
    // snprintf returns the length it wanted, so 200 or more means the text was cut and has no room
    // for an ending.
    if (length <= 0 || length >= static_cast<int>(sizeof text))
        return text;
    char* const end = text + length;
    const std::size_t room = sizeof text - static_cast<std::size_t>(length);
    if (standing) {
        std::snprintf(end, room, ", the machine is standing");
    } else if (left) {
        const long seconds = static_cast<long>(left->count());
        if (seconds >= 60)
            std::snprintf(end, room, ", about %ld min %02ld s left", seconds / 60, seconds % 60);
        else
            std::snprintf(end, room, ", about %ld s left", seconds);
    }
    return text;
}

RunProgress::RunProgress(std::int32_t sequinTotal, std::int32_t startSequin, int startColourBlock)
    : m_total(sequinTotal), m_sequin(std::min(startSequin, sequinTotal)),
      m_colourBlock(startColourBlock) {}

void RunProgress::NotePacket(std::int32_t fullRunPacket, const PassStep& step) {
    m_unit = step.unit;
    ++m_unseenPackets;
    if (fullRunPacket <= 0)
        return;
    // The end packet has number total + 1; the cap keeps it from counting as a sequin.
    m_sequin = std::min(fullRunPacket, m_total);
    // The run's first packet may select the first unit: that is no new block.
    if (step.moveType == MOVE_COLOR_CHANGE && fullRunPacket > 1)
        ++m_colourBlock;
}

RunProgress::Clock::duration RunProgress::StandLimit(int packets) const {
    if (!PaceKnown())
        return STAND_BEFORE_PACE;
    // At a pace of 200 ms, one packet gives 800 ms, raised to 1000 ms; a batch of three gives 2400
    // ms.
    const Clock::duration pace = m_workTime / m_workPackets;
    return std::max<Clock::duration>(STAND_AT_LEAST, pace * STAND_PACE_FACTOR * packets);
}

void RunProgress::NoteProgress(Clock::time_point now) {
    const int packets = m_unseenPackets;
    m_unseenPackets = 0;
    if (packets == 0)
        return;
    // The first batch only starts the clock: before it, the machine was
    // being started, not working.
    if (m_lastProgress) {
        const Clock::duration gap = now - *m_lastProgress;
        // A longer gap adds neither time nor packets, yet the clock below restarts, so the next
        // gap is measured from this batch.
        if (gap <= StandLimit(packets)) {
            m_workTime += gap;
            m_workPackets += packets;
        }
    }
    m_lastProgress = now;
}

bool RunProgress::Standing(Clock::time_point now) const {
    // Once the last sequin is out, silence is no stand.
    return m_lastProgress && m_sequin < m_total && now - *m_lastProgress > StandLimit(1);
}

std::optional<std::chrono::seconds> RunProgress::TimeLeft(Clock::time_point now) const {
    if (!PaceKnown() || Standing(now))
        return std::nullopt;
    // PaceKnown has ensured a divisor of at least 5. A pace of 500 ms with 240 sequins to go gives
    // 120 s.
    const Clock::duration pace = m_workTime / m_workPackets;
    return std::chrono::round<std::chrono::seconds>(pace * (m_total - m_sequin));
}

std::string RunProgress::Text(Clock::time_point now) const {
    return RunProgressText(m_sequin, m_total, m_colourBlock, m_unit, TimeLeft(now), Standing(now));
}
