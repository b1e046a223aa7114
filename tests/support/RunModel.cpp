/*
 * Reads a compiled design's raw bytes and works out what the machine should receive. The records
 * are parsed once, then walked twice: first for the move count in the settings block, then to send
 * one packet a record, with some skipped or folded. Each ordinary move first takes its speed from
 * the counters, then looks ahead to set the slow-down for the moves after it. Speed and ramp-up
 * live in the caller's state and carry over between runs; the slow-down count starts afresh.
 */
#include "RunModel.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace runtest {

namespace {

struct Record {
    std::int32_t x = 0, y = 0; // as stored
    std::uint8_t flags = 0;
    bool Stop() const { return (flags & 0x01) != 0 || (flags & 0x04) != 0; }
};

std::int32_t Word(const Bytes& file, std::size_t at) {
    // Little-endian. The top byte is made unsigned before the shift so that a set high bit cannot
    // overflow int.
    return static_cast<std::int32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                     static_cast<std::uint32_t>(file[at + 3]) << 24);
}

// The records from byte 512 up to and with the first end record.
std::vector<Record> Records(const Bytes& file) {
    std::vector<Record> records;
    // A cut-off last record is dropped; without an end record the list stops at the last whole
    // one.
    for (std::size_t at = 512; at + 12 <= file.size(); at += 12) {
        records.push_back({Word(file, at), Word(file, at + 4), file[at + 8]});
        if (records.back().flags & 0x04)
            break;
    }
    return records;
}

// Sign bits: 0x80 x negative (take |x|), then 0x40 x positive (negate); the
// same with 0x20 and 0x10 for y.
void Decode(const Record& r, std::int32_t& dx, std::int32_t& dy) {
    // The order matters: with both bits set, a stored -5 becomes 5 and then -5 again.
    dx = r.x;
    if (r.flags & 0x80)
        dx = std::abs(dx);
    if (r.flags & 0x40)
        dx = -dx;
    dy = r.y;
    if (r.flags & 0x20)
        dy = std::abs(dy);
    if (r.flags & 0x10)
        dy = -dy;
}

// The slow-down count the records after `i` ask for, or -1 for none.
int LookAhead(const std::vector<Record>& records, std::size_t i) {
    const int byDistance[4] = {2, 3, 4, 6};
    for (std::size_t k = 1; k <= 4; ++k) {
        if (i + k >= records.size())
            return -1;
        if (records[i + k].Stop())
            return byDistance[k - 1];
    }
    if (i + 5 >= records.size() || records[i + 5].Stop())
        return -1;
    // Stored values serve here, since only the size counts: 700 gives 4, exactly 550 gives none.
    const std::int32_t x = std::abs(records[i + 5].x);
    const std::int32_t y = std::abs(records[i + 5].y);
    if (x > 800 || y > 800)
        return 6;
    if (x > 650 || y > 650)
        return 4;
    if (x > 550 || y > 550)
        return 3;
    return -1;
}

void Packet(Bytes& out, std::int32_t dx, std::int32_t dy, int type, int speed, bool longMove) {
    const std::int32_t x = std::abs(dx);
    const std::int32_t y = std::abs(dy);
    std::uint8_t flags = (dx > 0 ? 0x80 : 0) | (dy > 0 ? 0x40 : 0) | (longMove ? 0x08 : 0);
    // The 54 floor below applies only to the byte sent; the state keeps the lower speed, so 48
    // goes out as 54 and stays 48.
    flags |= type == 3 ? 0x30 : type == 1 ? 0x10 : 0;
    out.insert(out.end(),
               {0xE9, static_cast<std::uint8_t>(x & 0xFF), static_cast<std::uint8_t>(x >> 8 & 0xFF),
                static_cast<std::uint8_t>(y & 0xFF), static_cast<std::uint8_t>(y >> 8 & 0xFF),
                flags, static_cast<std::uint8_t>(speed < 54 ? 54 : speed)});
}

} // namespace

Bytes ModelRun(const std::string& path, ModelSpeed& state) {
    const Bytes file = ReadWholeFile(path);
    if (file.size() < 512)
        return {};
    const std::vector<Record> records = Records(file);

    // The preview's count: every record but the end and the colour changes
    // without movement, which fold into the next record.
    int count = 0;
    for (const Record& r : records) {
        std::int32_t dx, dy;
        Decode(r, dx, dy);
        if (!(r.flags & 0x04) && !((r.flags & 0x01) && dx == 0 && dy == 0))
            ++count;
    }
    // Low byte of a four-byte header entry; the 512-byte check above keeps it in range.
    auto slot = [&](int k) { return file[256 + 4 * k]; };
    Bytes out = {0x78, slot(13)};
    for (int unit = 1; unit <= 10; ++unit)
        out.push_back(slot(unit));
    out.insert(out.end(), {slot(15), slot(14), slot(11), static_cast<std::uint8_t>(count & 0xFF),
                           static_cast<std::uint8_t>(count >> 8 & 0xFF), 0x64, 0x82});

    int slowDown = 0;
    bool placeFirst = true;
    bool pendingChange = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        std::int32_t dx, dy;
        Decode(r, dx, dy);
        const bool end = (r.flags & 0x04) != 0;
        const bool change = (r.flags & 0x01) != 0 || pendingChange;
        pendingChange = false;
        // The machine already stands at the first record, so it is counted but not sent, and any
        // colour change on it is dropped.
        if (placeFirst && !end) {
            placeFirst = false;
            continue;
        }
        // Held for the next record, so several empty changes in a row become one. If the end
        // follows, it still goes out as an end.
        if (change && !end && dx == 0 && dy == 0) {
            pendingChange = true;
            continue;
        }
        // Colour changes and the end keep the current speed and leave the counters alone.
        if (!change && !end) {
            if (slowDown > 0) {
                --slowDown;
                // From the top this gives 69, 62, 55, 48, and then stays at 48.
                if (state.speed > 52)
                    state.speed = std::max(state.speed - 7, 45);
                if (slowDown == 0)
                    state.rampUp = 6;
            } else if (state.rampUp > 0) {
                --state.rampUp;
                // Below the top, one step of 5 ends the ramp: 55, 60, then 76.
                if (state.speed < 76) {
                    state.speed += 5;
                    state.rampUp = 0;
                } else {
                    state.speed = 76;
                }
            } else {
                state.speed = 76;
            }
            // Done after this move's speed is set, so a new count first slows the next move. No
            // answer leaves a running count as it is.
            const int ahead = LookAhead(records, i);
            if (ahead >= 0)
                slowDown = ahead;
        }
        const int type = end ? 3 : change ? 1 : 0;
        const bool longMove = type == 0 && (std::abs(dx) > 1100 || std::abs(dy) > 1100);
        Packet(out, dx, dy, type, state.speed, longMove);
    }
    out.push_back(0x8C);
    return out;
}

// From a fresh state the first ordinary move goes straight to 76, as neither counter is running.
Bytes ModelRun(const std::string& path) {
    ModelSpeed fresh;
    return ModelRun(path, fresh);
}

} // namespace runtest
