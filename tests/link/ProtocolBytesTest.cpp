/*
 * Pins the exact bytes of the two messages built for the machine, the 7-byte move packet and the
 * 19-byte settings block, by comparing the builders' results with tables written by hand. It also
 * fixes how values too large for their field are treated: a move is refused, while a settings
 * value loses its upper bytes.
 */
#include "link/MachineProtocol.h"
#include "link/MovePacket.h"
#include "link/SettingsBlock.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct PacketCase {
    int32_t dx, dy;
    int type;
    int32_t speed;
    bool longMove;
    MovePacket bytes;
};

TEST(MovePacket, GoldenBytes) {
    // Magnitudes go low byte first and signs go into the sixth byte: 0x80 for positive dx, 0x40
    // for positive dy, nothing for zero. To these are added 0x10 for a colour change, 0x30 for an
    // end and 0x08 for a long move. The second case gives 0x80 + 0x30 + 0x08 = 0xB8, and its speed
    // 48 goes out as 54.
    const PacketCase cases[] = {
        {-1500, 200, MOVE_PLAIN, 76, false, {233, 0xDC, 0x05, 0xC8, 0x00, 0x40, 76}},
        {300, -1200, MOVE_END, 48, true, {233, 0x2C, 0x01, 0xB0, 0x04, 0xB8, 54}},
        {0, 500, MOVE_COLOR_CHANGE, 76, false, {233, 0x00, 0x00, 0xF4, 0x01, 0x50, 76}},
        {0, 0, MOVE_END, 76, false, {233, 0, 0, 0, 0, 0x30, 76}},
        // Frame positioning to the middle: speed 0 goes out as 54.
        {15900, 400, MOVE_PLAIN, 0, true, {233, 0x1C, 0x3E, 0x90, 0x01, 0xC8, 54}},
        {1, 1, MOVE_PLAIN, 54, false, {233, 1, 0, 1, 0, 0xC0, 54}},
        {-65535, 65535, MOVE_PLAIN, 69, false, {233, 0xFF, 0xFF, 0xFF, 0xFF, 0x40, 69}},
        // A type without a bit of its own adds none.
        {10, -10, 2, 62, false, {233, 10, 0, 10, 0, 0x80, 62}},
    };
    for (const PacketCase& c : cases) {
        std::optional<MovePacket> packet = BuildMovePacket(c.dx, c.dy, c.type, c.speed, c.longMove);
        ASSERT_TRUE(packet.has_value()) << c.dx << "," << c.dy;
        EXPECT_EQ(*packet, c.bytes) << c.dx << "," << c.dy;
    }
}

TEST(MovePacket, RefusesMagnitudesThePacketCannotCarry) {
    // The largest magnitude two bytes hold is 65535, so 65536 is the first one refused. INT32_MIN
    // is included because its magnitude does not fit an int32_t.
    for (auto [dx, dy] : {std::pair<int32_t, int32_t>{65536, 0},
                          {0, -65536},
                          {INT32_MIN, 0},
                          {0, INT32_MAX},
                          {-100000, 100000}}) {
        EXPECT_FALSE(BuildMovePacket(dx, dy, MOVE_PLAIN, 76, false).has_value()) << dx << "," << dy;
    }
}

TEST(SettingsBlock, GoldenBytes) {
    SettingsBlockValues values;
    values.colorStop = 1;
    values.unitSize = {0, 1, 2, 3, 4, 5, 5, 5, 5, 5};
    values.tSensor = 1;
    values.offsetOn = 0;
    values.spareSetting = 0x1FF; // only the low byte goes out
    values.moveCount = 300;
    // After the leading 120 come colorStop, the ten unit sizes, tSensor, offsetOn and the spare
    // byte. The move count 300 is 0x012C and follows as 0x2C, 0x01, before the closing 100 and
    // 130.
    const SettingsBlock expected = {120, 1, 0, 1, 2,    3,    4,    5,   5,  5,
                                    5,   5, 1, 0, 0xFF, 0x2C, 0x01, 100, 130};
    EXPECT_EQ(BuildSettingsBlock(values), expected);
}

TEST(SettingsBlock, MoveCountAboveSixteenBitsKeepsItsLowBytes) {
    SettingsBlockValues values;
    values.moveCount = 0x12345;
    const SettingsBlock block = BuildSettingsBlock(values);
    // Of 0x12345 the low byte 0x45 comes first, then 0x23; the leading 1 is dropped.
    EXPECT_EQ(block[15], 0x45);
    EXPECT_EQ(block[16], 0x23);
}

} // namespace
