/*
 * Feeds built DST and DSB stitch bytes through the converter and compares the move records that
 * come out. The rule under test is a running sum: each stitch record adds its step, and just a
 * sequin drop, a colour change or the end code writes a record with the sum, sign reversed, and
 * starts the sum again. The first event becomes an all-zero origin, and its sum is dropped.
 * Builder steps are in 0.1 mm and records in 0.01 mm, so a step of 5 counts as 50. Later tests
 * cover the output layout, a large random design and the refusals.
 */
#include "ConversionHelpers.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Holds the record as stored, so x and y have the opposite sign of the design displacement, and
// flags is compared as a whole word.
struct Expected {
    std::int32_t x, y;
    std::uint32_t flags;
};

// An ASSERT here leaves this helper and not the test that called it, so a caller goes on even
// after a size mismatch and must guard its own indexing.
void ExpectRecords(const ConvertedDesign& d, const std::vector<Expected>& expected) {
    ASSERT_TRUE(d.conversion.result.ok) << d.conversion.result.Describe();
    ASSERT_EQ(d.records.size(), expected.size());
    EXPECT_EQ(d.conversion.recordCount, static_cast<std::int32_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(d.records[i].x, expected[i].x) << "record " << i;
        EXPECT_EQ(d.records[i].y, expected[i].y) << "record " << i;
        EXPECT_EQ(d.records[i].flags, expected[i].flags) << "record " << i;
    }
}

// The letters give the sign of the stored value: a design step of +150 in X is stored as -150 and
// carries XN.
constexpr std::uint32_t XP = REC_X_POS, XN = REC_X_NEG, YP = REC_Y_POS, YN = REC_Y_NEG;

TEST(DstDecoding, EachBitAddsItsStep) {
    struct Case {
        std::uint8_t b1, b2, b3;
        std::int32_t dx, dy; // design displacement, 0.01 mm
    };
    // Opposite bits cancel, so a record with every step bit set moves nothing. In the last case X
    // is 10 + 90 + 30 + 270 + 810 = 1210 and Y is 10 + 810 = 820.
    const Case cases[] = {
        {0x01, 0, 0, 10, 0},           {0x02, 0, 0, -10, 0}, {0x04, 0, 0, 90, 0},
        {0x08, 0, 0, -90, 0},          {0x10, 0, 0, 0, -90}, {0x20, 0, 0, 0, 90},
        {0x40, 0, 0, 0, -10},          {0x80, 0, 0, 0, 10},  {0, 0x01, 0, 30, 0},
        {0, 0x02, 0, -30, 0},          {0, 0x04, 0, 270, 0}, {0, 0x08, 0, -270, 0},
        {0, 0x10, 0, 0, -270},         {0, 0x20, 0, 0, 270}, {0, 0x40, 0, 0, -30},
        {0, 0x80, 0, 0, 30},           {0, 0, 0x04, 810, 0}, {0, 0, 0x08, -810, 0},
        {0, 0, 0x10, 0, -810},         {0, 0, 0x20, 0, 810}, {0xFF, 0xFF, 0x3C, 0, 0},
        {0x85, 0x05, 0x24, 1210, 820},
    };
    for (const Case& c : cases) {
        // The step is carried into the colour change that follows it.
        DstBuilder dst;
        // The first colour change is used up as the origin, so the second one is record 1 and
        // holds the raw step alone.
        dst.ColorChange().Raw(c.b1, c.b2, c.b3).ColorChange().End();
        const ConvertedDesign d = ConvertBytes(dst.Data());
        ASSERT_EQ(d.records.size(), 3u) << d.conversion.result.Describe();
        const MoveDelta delta = DecodeMoveRecord(d.records[1]);
        EXPECT_EQ(delta.dx, c.dx) << std::hex << +c.b1 << " " << +c.b2 << " " << +c.b3;
        EXPECT_EQ(delta.dy, c.dy) << std::hex << +c.b1 << " " << +c.b2 << " " << +c.b3;
    }
}

TEST(DstDecoding, FirstRecordIsZeroWhateverEventCausedIt) {
    // A colour change at once: dropped, displacement discarded.
    DstBuilder dst;
    // The origin swallows the 53 and 54 steps gathered so far. Then one step of +1 in X is stored
    // as -10 with XN, while the unmoved Y gets YP because zero counts as positive.
    dst.Stitch(50, 50).ColorChange(3, 4).Stitch(1, 0).ColorChange(0, 0).End();
    ExpectRecords(ConvertBytes(dst.Data()),
                  {{0, 0, 0}, {-10, 0, XN | YP | REC_COLOR_CHANGE}, {0, 0, XP | YP | REC_END}});
}

TEST(DstDecoding, SignReversalAndSignBits) {
    // +1.5 mm X and -2.0 mm Y since the previous record.
    DstBuilder dst;
    // The two stitches add up to 15 and -20 steps, or 150 and -200 in record units, which are
    // stored as -150 and 200.
    dst.ColorChange().Stitch(10, -10).Stitch(5, -10).ColorChange().End();
    ExpectRecords(ConvertBytes(dst.Data()),
                  {{0, 0, 0}, {-150, 200, XN | YP | REC_COLOR_CHANGE}, {0, 0, XP | YP | REC_END}});
}

TEST(DstDecoding, SequinDropsOnlyInsideSequinMode) {
    DstBuilder dst;
    dst.Jump(7, 0) // before sequin mode: only moves the origin
        .SequinModeToggle()
        .SequinDrop(10, 0) // first event: the origin
        .SequinDrop(0, -15)
        .Stitch(1, 1) // carried into the next drop
        .SequinDrop(2, 2)
        .SequinModeToggle()
        .Jump(20, 0) // outside again: carried into the end
        .End();
    // The third record joins the stitch and the drop after it: 1 + 2 = 3 steps per axis, stored as
    // -30. The jump of 20 after the mode is switched off shows up as -200 in the end record.
    ExpectRecords(
        ConvertBytes(dst.Data()),
        {{0, 0, 0}, {0, 150, XP | YP}, {-30, -30, XN | YN}, {-200, 0, XN | YP | REC_END}});
}

// Puts one raw record with an X step of +10 between two drops and reads its class from the number
// of records. An event of its own gives four records: origin, event, second drop and end. With no
// event the step moves into the second drop, which gives three.
TEST(DstDecoding, ClassificationByThirdByte) {
    struct Case {
        std::uint8_t b3;
        const char* event; // what the record becomes inside sequin mode
    };
    // Step bits may be mixed into the class bits: 0xA3 is 0x83 plus the Y step bit 0x20 and is
    // still a drop, and 0xE3 is still a colour change. With the low two bits not both set, 0x80
    // and 0xC1 are plain moves.
    const Case cases[] = {
        {0x03, "none"}, {0x83, "drop"}, {0xA3, "drop"},   {0xC3, "colour"}, {0xE3, "colour"},
        {0xF3, "end"},  {0xFB, "end"},  {0x43, "toggle"}, {0x80, "none"},   {0xC1, "none"},
    };
    for (const Case& c : cases) {
        DstBuilder dst;
        dst.SequinModeToggle().SequinDrop(0, 0).Raw(0x01, 0, c.b3);
        // For the end cases the raw record is the end code itself, so nothing is added after it.
        if (std::string(c.event) != "end")
            dst.SequinDrop(0, 0).End();
        const ConvertedDesign d = ConvertBytes(dst.Data());
        ASSERT_TRUE(d.conversion.result.ok) << std::hex << +c.b3;
        const std::string event = c.event;
        if (event == "end") {
            ASSERT_EQ(d.records.size(), 2u);
            EXPECT_TRUE(d.records[1].IsEnd());
        } else if (event == "drop" || event == "colour") {
            ASSERT_EQ(d.records.size(), 4u) << std::hex << +c.b3;
            EXPECT_EQ(d.records[1].IsColourChange(), event == "colour");
            EXPECT_FALSE(d.records[1].IsEnd());
        } else if (event == "toggle") {
            // Sequin mode is off again: the following drop is only a move.
            ASSERT_EQ(d.records.size(), 2u);
            EXPECT_EQ(DecodeMoveRecord(d.records[1]).dx, 10);
        } else {
            ASSERT_EQ(d.records.size(), 3u) << std::hex << +c.b3;
            EXPECT_EQ(DecodeMoveRecord(d.records[1]).dx, 10);
        }
    }
}

// In DSB the control byte comes first, then the Y and the X magnitude. The -50 and -30 of the
// first raw record cancel against the +50 and +30 of the drop, so that drop is stored as zero. The
// next raw record is no event, and its 0x85 and 0x83 count as 5 and 3, which reach the colour
// change as -50 and -30. No mode toggle is needed before a drop.
TEST(DsbDecoding, RecordsAndClassification) {
    DsbBuilder dsb; // starts with the 0xE0 record, decoded like any other
    dsb.SequinDrop(0, 0)
        .Raw(0x60, 0x05, 0x03) // Y -50, X -30, not written
        .Raw(0x83, 0x05, 0x03) // sequin drop, no sign bits: +30, +50
        .Raw(0x00, 0x85, 0x83) // bit 7 of the magnitudes is ignored
        .ColorChange(0, 0)
        .End();
    ExpectRecords(ConvertBytes(dsb.Data()), {{0, 0, 0},
                                             {0, 0, XP | YP},
                                             {-30, -50, XN | YN | REC_COLOR_CHANGE},
                                             {0, 0, XP | YP | REC_END}});
}

TEST(DsbDecoding, EachSignBitBelongsToItsOwnAxis) {
    // m1 = 5 is the Y magnitude (50), m2 = 3 the X magnitude (30); 0x40 turns
    // Y negative, 0x20 X. The stored record is the sum with its sign reversed.
    struct Case {
        std::uint8_t c;
        std::int32_t x, y;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {0x00, -30, -50, XN | YN | REC_COLOR_CHANGE},
        {0x40, -30, 50, XN | YP | REC_COLOR_CHANGE},
        {0x20, 30, -50, XP | YN | REC_COLOR_CHANGE},
        {0x60, 30, 50, XP | YP | REC_COLOR_CHANGE},
    };
    for (const Case& c : cases) {
        DsbBuilder dsb;
        // The raw control bytes lack 0x80 and make no event, so the step has to arrive in the
        // colour change, where both signs can be seen.
        dsb.SequinDrop(0, 0).Raw(c.c, 0x05, 0x03).ColorChange().End();
        ExpectRecords(ConvertBytes(dsb.Data()),
                      {{0, 0, 0}, {c.x, c.y, c.flags}, {0, 0, XP | YP | REC_END}});
    }
}

// Sets one control byte between two drops. An event adds a fourth record; otherwise record 1 is
// the second drop, which is why the colour test on it must then be false.
TEST(DsbDecoding, ControlByteTable) {
    struct Case {
        std::uint8_t c;
        int event; // 0 none, 1 drop, 2 colour
    };
    std::vector<Case> cases = {{0x00, 0}, {0x82, 1}, {0x83, 1}, {0xA2, 1}, {0x86, 2},
                               {0x87, 2}, {0x80, 0}, {0x02, 0}, {0x60, 0}, {0xE0, 0}};
    // The eight values 0x88 to 0x8F are colour changes like 0x86 and 0x87.
    for (int c = 0x88; c <= 0x8F; ++c)
        cases.push_back({static_cast<std::uint8_t>(c), 2});
    for (const Case& c : cases) {
        DsbBuilder dsb;
        dsb.SequinDrop(0, 0).Raw(c.c, 0, 1).SequinDrop(0, 0).End();
        const ConvertedDesign d = ConvertBytes(dsb.Data());
        ASSERT_TRUE(d.conversion.result.ok) << std::hex << +c.c;
        ASSERT_EQ(d.records.size(), c.event == 0 ? 3u : 4u) << std::hex << +c.c;
        EXPECT_EQ(d.records[1].IsColourChange(), c.event == 2) << std::hex << +c.c;
    }
}

TEST(StitchKind, ChosenByTheByteAtOffset512Only) {
    DsbBuilder dsb;
    dsb.SequinDrop(0, 0).SequinDrop(10, 0).End();
    const ConvertedDesign asDsb = ConvertBytes(dsb.Data());
    ASSERT_TRUE(asDsb.conversion.result.ok);
    EXPECT_EQ(asDsb.conversion.kind, StitchKind::DSB);
    EXPECT_EQ(asDsb.records.size(), 3u);

    Bytes notDsb = dsb.Data();
    // One changed bit in the first record's control byte is enough to switch the kind; the rest of
    // the bytes stay the same.
    notDsb[512] = 0xE1; // now DST, which finds no end code in these bytes
    const ConvertedDesign asDst = ConvertBytes(notDsb);
    EXPECT_EQ(asDst.conversion.kind, StitchKind::DST);
}

TEST(CompiledOutput, LayoutOfAConvertedFile) {
    DstBuilder dst;
    dst.SequinModeToggle();
    for (int i = 0; i < 25; ++i)
        dst.SequinDrop(i % 7 - 3, 5);
    dst.End();
    const ConvertedDesign d = ConvertBytes(dst.Data());
    ASSERT_TRUE(d.conversion.result.ok);
    // The first of the 25 drops becomes the origin, so 25 records and the end record make 26.
    ASSERT_EQ(d.output.size(), 512u + 12u * 26u);
    for (std::size_t i = 0; i < 256; ++i)
        ASSERT_EQ(d.output[i], 0) << i;
    for (std::size_t i = 332; i < 512; ++i)
        ASSERT_EQ(d.output[i], 0) << i;
    EXPECT_EQ(d.output[256], 100);
    EXPECT_EQ(d.output[324], 26);
    EXPECT_EQ(d.output[328], 0);
    // Decoding and encoding the 76 header bytes from 256 to 331 must give the same as a fresh
    // header for 26 records, so no field may depend on the stitch file.
    EXPECT_EQ(EncodeDesignHeader(DecodeDesignHeader(d.output.data() + 256)),
              EncodeDesignHeader(FreshDesignHeader(26)));

    // Whatever follows the end code, and the stitch file's own header, play no part.
    Bytes varied = dst.Data();
    for (std::size_t i = 0; i < 512; ++i)
        varied[i] = static_cast<std::uint8_t>(i * 7 + 1);
    varied[256] = 0; // not the compiled marker
    // The first three bytes added would read as a sequin drop if decoding went on past the end
    // code.
    varied.insert(varied.end(), {0x00, 0x00, 0x83, 0x01, 0x02});
    EXPECT_EQ(ConvertBytes(varied).output, d.output);
}

TEST(CompiledOutput, LargeDesignMatchesItsModelAcrossBufferBlocks) {
    // Tens of thousands of records cross many 64 KiB blocks on both sides;
    // the model sums what the builder put in, per event.
    std::mt19937 random(1234);
    // 121 is the largest step one DST record can hold per axis: 1 + 3 + 9 + 27 + 81.
    std::uniform_int_distribution<int> step(-121, 121);
    std::uniform_int_distribution<int> kind(0, 9);
    DstBuilder dst;
    dst.SequinModeToggle().SequinDrop(0, 0);
    std::vector<Expected> expected = {{0, 0, 0}};
    // The model keeps its own sums in record units and clears them at each event, as the converter
    // has to. A plain stitch leaves them standing for the next event.
    std::int64_t sumX = 0, sumY = 0;
    for (int i = 0; i < 60000; ++i) {
        const int dx = step(random), dy = step(random);
        sumX += dx * 10;
        sumY += dy * 10;
        const int k = kind(random);
        // 0xFF marks a plain stitch, which writes no record. Zero cannot serve for that, as it is
        // the event value of a drop.
        std::uint8_t event = 0xFF;
        if (k < 6) {
            dst.SequinDrop(dx, dy);
            event = 0;
        } else if (k == 6) {
            dst.ColorChange(dx, dy);
            event = REC_COLOR_CHANGE;
        } else {
            dst.Stitch(dx, dy);
        }
        if (event != 0xFF) {
            const auto x = static_cast<std::int32_t>(-sumX), y = static_cast<std::int32_t>(-sumY);
            expected.push_back({x, y, SignedRecordFlags(x, y, event)});
            sumX = sumY = 0;
        }
    }
    dst.End();
    expected.push_back({static_cast<std::int32_t>(-sumX), static_cast<std::int32_t>(-sumY),
                        SignedRecordFlags(static_cast<std::int32_t>(-sumX),
                                          static_cast<std::int32_t>(-sumY), REC_END)});
    const ConvertedDesign d = ConvertBytes(dst.Data());
    ExpectRecords(d, expected);
    // Reading back with the decoding rule gives the summed displacements again.
    for (std::size_t i = 1; i < d.records.size() && i < expected.size(); ++i) {
        const MoveDelta delta = DecodeMoveRecord(d.records[i]);
        ASSERT_EQ(delta.dx, -expected[i].x) << "record " << i;
        ASSERT_EQ(delta.dy, -expected[i].y) << "record " << i;
    }
}

// The expected offset is where reading had to stop. Three DST records of 3 bytes end at 512 + 9 =
// 521, and two stray bytes make that 523. An end code that comes as the first event is reported at
// its own start, 518, after two records. The DSB file also stops at 518, as its opening 0xE0
// record counts. A file too short for one record gives 512, even when it is empty.
TEST(StitchRefusal, DamagedFilesAreRefusedWithOffset) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
        std::int64_t offset;
    };
    DstBuilder noEnd;
    noEnd.SequinModeToggle().SequinDrop(1, 1).SequinDrop(2, 2);
    Bytes partial = noEnd.Data();
    partial.push_back(0x00);
    partial.push_back(0x00); // an end code cut short
    DstBuilder endFirst;
    endFirst.Stitch(10, 10).Jump(5, 5).End().SequinDrop(1, 1);
    DsbBuilder dsbNoEnd;
    dsbNoEnd.SequinDrop(1, 1);
    const Case cases[] = {
        {"empty", Bytes(), "shorter than its 512-byte header and one record", 512},
        {"header only", Bytes(512, ' '), "shorter than its 512-byte header and one record", 512},
        {"header and two bytes", Bytes(514, ' '), "shorter than its 512-byte header", 512},
        {"no end code", noEnd.Data(), "ends without an end code", 521},
        {"cut end code", partial, "ends without an end code", 523},
        {"first event is the end", endFirst.Data(), "holds no sequin drops", 518},
        {"DSB without end code", dsbNoEnd.Data(), "ends without an end code", 518},
    };
    for (const Case& c : cases) {
        const ConvertedDesign d = ConvertBytes(c.bytes);
        EXPECT_FALSE(d.conversion.result.ok) << c.name;
        EXPECT_NE(d.conversion.result.message.find(c.message), std::string::npos)
            << c.name << ": " << d.conversion.result.message;
        EXPECT_EQ(d.conversion.result.offset, c.offset) << c.name;
    }
}

} // namespace
