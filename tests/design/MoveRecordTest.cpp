/*
 * Checks the 12-byte stored form of a move and the way back to a design displacement. Encoding and
 * parsing must agree byte for byte, and decoding must undo the sign reversal that the flag bits
 * record, also when a bit contradicts its value or garbage stands above the low byte.
 */
#include "design/MoveRecord.h"

#include <gtest/gtest.h>

namespace {

TEST(MoveRecord, FlagBitsHaveTheirStoredValues) {
    EXPECT_EQ(REC_COLOR_CHANGE, 0x01);
    EXPECT_EQ(REC_END, 0x04);
    EXPECT_EQ(REC_Y_POS, 0x10);
    EXPECT_EQ(REC_Y_NEG, 0x20);
    EXPECT_EQ(REC_X_POS, 0x40);
    EXPECT_EQ(REC_X_NEG, 0x80);
}

TEST(MoveRecord, EncodesLittleEndianWordsWithFlagsInTheLowByte) {
    std::uint8_t bytes[MOVE_RECORD_SIZE];
    EncodeMoveRecord(MoveRecord{-150, 200, 0x91}, bytes);
    // -150 is 0xFFFFFF6A, stored low byte first; 200 is 0xC8; 0x91 is REC_X_NEG | REC_Y_POS |
    // REC_COLOR_CHANGE.
    const std::uint8_t expected[MOVE_RECORD_SIZE] = {0x6A, 0xFF, 0xFF, 0xFF, 0xC8, 0x00,
                                                     0x00, 0x00, 0x91, 0x00, 0x00, 0x00};
    for (std::size_t i = 0; i < MOVE_RECORD_SIZE; ++i)
        EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
    const MoveRecord back = ParseMoveRecord(bytes);
    EXPECT_EQ(back.x, -150);
    EXPECT_EQ(back.y, 200);
    EXPECT_EQ(back.flags, 0x91u);
}

TEST(MoveRecord, EventTestsUseOnlyTheLowByte) {
    const MoveRecord garbage{0, 0, 0xFFFFFF00u};
    EXPECT_FALSE(garbage.IsColourChange());
    EXPECT_FALSE(garbage.IsEnd());
    const MoveRecord both{0, 0, 0xAB000005u};
    EXPECT_TRUE(both.IsColourChange());
    EXPECT_TRUE(both.IsEnd());
}

TEST(MoveRecord, DecodeUndoesTheSignReversal) {
    struct Case {
        std::int32_t x, y;
        std::uint32_t flags;
        std::int32_t dx, dy;
    };
    // A POS bit negates the value, so 250 gives -250 and the mismatched -20 gives 20. A NEG bit
    // alone gives the positive size, so -150 gives 150 and 30 stays 30. With both X bits set, -30
    // comes back unchanged.
    const Case cases[] = {
        {250, -40, REC_X_POS | REC_Y_NEG, -250, 40},
        {250, -40, 0, 250, -40}, // repeat-step records carry no sign bits
        {-150, 200, REC_X_NEG | REC_Y_POS, 150, -200},
        {0, 0, REC_X_POS | REC_Y_POS, 0, 0},
        {0, 0, REC_COLOR_CHANGE, 0, 0},
        {-7, -9, REC_X_NEG | REC_Y_NEG | REC_END, 7, 9},
        // A hand-made record with a sign bit that does not match its value.
        {30, -20, REC_X_NEG | REC_Y_POS, 30, 20},
        {-30, 20, REC_X_NEG | REC_X_POS, -30, 20},
        {5, 6, 0xFFFFFF00u, 5, 6}, // upper bytes of the flags word are ignored
    };
    for (const Case& c : cases) {
        const MoveDelta d = DecodeMoveRecord(MoveRecord{c.x, c.y, c.flags});
        EXPECT_EQ(d.dx, c.dx) << c.x << "," << c.y << " flags " << c.flags;
        EXPECT_EQ(d.dy, c.dy) << c.x << "," << c.y << " flags " << c.flags;
    }
}

TEST(MoveRecord, DecodeOfTheSmallestValueIsDefined) {
    // The positive counterpart of INT32_MIN does not fit in 32 bits, so the value must come back
    // unchanged.
    const MoveRecord extreme{INT32_MIN, INT32_MIN, REC_X_NEG | REC_Y_NEG};
    const MoveDelta d = DecodeMoveRecord(extreme);
    EXPECT_EQ(d.dx, INT32_MIN);
    EXPECT_EQ(d.dy, INT32_MIN);
}

TEST(MoveRecord, SignedFlagsCarryOneSignBitPerAxis) {
    EXPECT_EQ(SignedRecordFlags(-150, 200, 0), REC_X_NEG | REC_Y_POS);
    // Zero counts as positive, so a record without movement still carries one sign bit per axis.
    EXPECT_EQ(SignedRecordFlags(0, 0, REC_END), REC_X_POS | REC_Y_POS | REC_END);
    EXPECT_EQ(SignedRecordFlags(1, -1, REC_COLOR_CHANGE), REC_X_POS | REC_Y_NEG | REC_COLOR_CHANGE);
}

} // namespace
