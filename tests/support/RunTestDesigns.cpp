#include "RunTestDesigns.h"

#include "StitchBuilders.h"

#include <initializer_list>

namespace runtest {

namespace {

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The settings block of a design with the fresh header, for a preview that
// counted `count` moves.
Bytes FreshSettingsBlock(std::uint8_t count, std::uint8_t countHigh = 0) {
    return {
        0x78,                              // 120: the block begins
        0x01,                              // Color-Stop on
        0x01,      0x01, 0x02, 0x02, 0x03, // units 1..5: 2 2 3 3 4 mm
        0x04,      0x01, 0x02, 0x03, 0x04, // units 6..10: 5 2 3 4 5 mm
        0x01,                              // T-Sensor on
        0x00,                              // Offset off
        0x02,                              // the spare byte
        count,                             // moves, low byte
        countHigh,                         // and high byte
        0x64,                              // 100: the block ends
        0x82,                              // 130: the transfer starts
    };
}

constexpr std::uint8_t WORK_END = 0x8C;

} // namespace

Bytes BoxDesign() {
    CompiledBuilder design;
    // Summed up, the moves reach (-500, 200), (2500, 700), (2500, -300) and (1500, 0), which gives
    // the limits the header states.
    design.Origin().Move(-500, 200).Move(3000, 500).ColorChange(0, -1000).Move(-1000, 300);
    design.End();
    return design.Data();
}

Bytes SpeedDesign() {
    CompiledBuilder design;
    design.Origin();
    design.Move(100, 0).Move(100, 0);         // a, b
    design.ColorChange().ColorChange(0, 100); // folded into c
    for (int i = 0; i < 9; ++i)
        design.Move(100, 0); // d .. l
    design.Move(1500, -200); // the long move L
    for (int i = 0; i < 6; ++i)
        design.Move(-100, -100); // m1 .. m6
    design.End();
    return design.Data();
}

Bytes LongDesign() {
    CompiledBuilder design;
    design.Origin();
    for (int i = 0; i < 299; ++i)
        design.Move(0, -250);
    design.End();
    return design.Data();
}

Bytes SequinDst() {
    DstBuilder dst;
    dst.SequinModeToggle();
    for (int i = 0; i < 30; ++i)
        dst.SequinDrop(i % 7 - 3, 5);
    dst.ColorChange();
    for (int i = 0; i < 20; ++i)
        dst.SequinDrop(10, i % 5 - 2);
    dst.ColorChange(15, 15);
    for (int i = 0; i < 12; ++i)
        dst.SequinDrop(-8, 4);
    dst.End();
    return dst.Data();
}

// Packet bytes: 233, |dx| low, high, |dy| low, high, flags (0x80 dx > 0,
// 0x40 dy > 0, 0x30 end, 0x10 colour change, 0x08 long), speed (54 at least).
// The speed control starts at 0 with no ramp-up; the origin record is not
// sent (the machine stands there), and the preview counted it.
Bytes BoxRun() {
    return Joined({
        FreshSettingsBlock(5), // origin + 4 moves; the end is not counted
        {
            // (-500, 200): top speed; the colour change two ahead sets the
            // slow-down count to 3.
            0xE9, 0xF4, 0x01, 0xC8, 0x00, 0x40, 0x4C, // 76
                                                      // (3000, 500), longer than 1100: long. 3 ->
                                                      // 2, 76 - 7; the colour change next sets 2.
            0xE9, 0xB8, 0x0B, 0xF4, 0x01, 0xC8,
            0x45, // 69
                  // (0, -1000) colour change: keeps the speed, never long.
            0xE9, 0x00, 0x00, 0xE8, 0x03, 0x10,
            0x45, // 69
                  // (-1000, 300): 2 -> 1, 69 - 7; 1000 is not long.
            0xE9, 0xE8, 0x03, 0x2C, 0x01, 0x40, 0x3E, // 62
                                                      // The end (0, 0) at the speed reached.
            0xE9, 0x00, 0x00, 0x00, 0x00, 0x30, 0x3E, // 62
        },
        {WORK_END},
    });
}

Bytes SpeedRun() {
    // Every move is 100 on an axis unless said; "n ahead" counts from the
    // record being sent.
    const std::uint8_t X = 0x80; // dx > 0
    return Joined({
        // The origin, a .. l, L, m1 .. m6: 20; neither the empty colour
        // change nor the end counts.
        FreshSettingsBlock(20),
        {
            0xE9, 0x64, 0x00, 0x00, 0x00, X, 0x4C, // a 76; a colour change 2 ahead: 3
            0xE9, 0x64, 0x00, 0x00, 0x00, X, 0x45, // b 69 (3 -> 2); one next: 2
            // c (0, 100) takes the flag of the empty colour change before it.
            0xE9, 0x00, 0x00, 0x64, 0x00, 0x50, 0x45, // c 69, dy > 0 and the change
            0xE9, 0x64, 0x00, 0x00, 0x00, X, 0x3E,    // d 62 (2 -> 1)
            0xE9, 0x64, 0x00, 0x00, 0x00, X, 0x37,    // e 55 (1 -> 0: ramp-up 6)
            0xE9, 0x64, 0x00, 0x00, 0x00, X, 0x3C,    // f 60: one step of 5, ramp-up over
            0xE9, 0x64, 0x00, 0x00, 0x00, X, 0x4C,    // g 76
            // h: L is five ahead with |dx| 1500 > 800: slow-down count 6.
            0xE9, 0x64, 0x00, 0x00, 0x00, X, 0x4C, // h 76
            0xE9, 0x64, 0x00, 0x00, 0x00, X, 0x45, // i 69 (6 -> 5)
            0xE9, 0x64, 0x00, 0x00, 0x00, X, 0x3E, // j 62
            0xE9, 0x64, 0x00, 0x00, 0x00, X, 0x37, // k 55
            0xE9, 0x64, 0x00, 0x00, 0x00, X, 0x36, // l 48, sent as 54
            // L (1500, -200): 48 is not above 52, so it stays; long.
            0xE9, 0xDC, 0x05, 0xC8, 0x00, 0x88, 0x36, // L 48 -> 54 (2 -> 1)
            // m1 .. m6 are (-100, -100): no direction bit.
            0xE9, 0x64, 0x00, 0x64, 0x00, 0x00, 0x36, // m1 48 (1 -> 0: ramp-up 6)
            0xE9, 0x64, 0x00, 0x64, 0x00, 0x00, 0x36, // m2 53, sent as 54
            // m3: back at the top; the end is four ahead: 6.
            0xE9, 0x64, 0x00, 0x64, 0x00, 0x00, 0x4C, // m3 76
            0xE9, 0x64, 0x00, 0x64, 0x00, 0x00, 0x45, // m4 69; end three ahead: 4
            0xE9, 0x64, 0x00, 0x64, 0x00, 0x00, 0x3E, // m5 62 (4 -> 3); two ahead: 3
            0xE9, 0x64, 0x00, 0x64, 0x00, 0x00, 0x37, // m6 55 (3 -> 2); next: 2
            0xE9, 0x00, 0x00, 0x00, 0x00, 0x30, 0x37, // the end at 55
        },
        {WORK_END},
    });
}

Bytes LongRun() {
    // The origin and 299 moves: 300 = 0x012C.
    Bytes bytes = FreshSettingsBlock(0x2C, 0x01);
    const auto move = [&](std::uint8_t speed) {
        bytes.insert(bytes.end(), {0xE9, 0x00, 0x00, 0xFA, 0x00, 0x00, speed}); // (0, -250)
    };
    // Moves 1 .. 295 at the top: the end is at least five ahead.
    for (int i = 0; i < 295; ++i)
        move(0x4C);
    move(0x4C); // 296: the end four ahead sets 6
    move(0x45); // 297: 69; three ahead: 4
    move(0x3E); // 298: 62; two ahead: 3
    move(0x37); // 299: 55; next: 2
    bytes.insert(bytes.end(), {0xE9, 0x00, 0x00, 0x00, 0x00, 0x30, 0x37, WORK_END});
    return bytes;
}

// Every frame move goes out long (0x08) at speed 0, sent as 54.
Bytes BoxMiddle() {
    // X: 34000 / 2 - 100 - 3000 / 2 - (-500) = 15900; Y: 100 - (-300) = 400.
    return {0x38, 0xE9, 0x1C, 0x3E, 0x90, 0x01, 0xC8, 0x36};
}

Bytes BoxEdge() {
    return {0x38, 0xE9, 0x58, 0x02, 0x90, 0x01, 0xC8, 0x36}; // 100 - minX, 100 - minY: (600, 400)
}

Bytes BoxTrace() {
    // The bounding rectangle from the origin: X -500 .. 2500, Y -300 .. 700.
    return {
        0xE9, 0xF4, 0x01, 0x00, 0x00, 0x08, 0x36, // (-500, 0)
        0xE9, 0x00, 0x00, 0x2C, 0x01, 0x08, 0x36, // (0, -300)
        0xE9, 0xB8, 0x0B, 0x00, 0x00, 0x88, 0x36, // (3000, 0)
        0xE9, 0x00, 0x00, 0xE8, 0x03, 0x48, 0x36, // (0, 1000)
        0xE9, 0xB8, 0x0B, 0x00, 0x00, 0x08, 0x36, // (-3000, 0)
        0xE9, 0x00, 0x00, 0xBC, 0x02, 0x08, 0x36, // (0, -700)
        0xE9, 0xF4, 0x01, 0x00, 0x00, 0x88, 0x36, // (500, 0)
    };
}

} // namespace runtest
