/*
 * Builds small compiled designs, writes them to a temporary file and checks what a walk over their
 * records yields: extents and offsets, records per unit, colour blocks, the move count, and the
 * offset at which a damaged list is refused. Walk fills a DesignStatistics, and
 * ApplyDesignStatistics then carries it into the global width, height and tape lengths, so it has
 * to come after the walk. The last test leaves the walk out and takes a header into the settings
 * and back. The global settings are shared by the tests, and the unit sizes among them steer the
 * walk, so the fixture resets them before and after each one.
 */
#include "design/CompiledDesign.h"
#include "run/DesignStatistics.h"
#include "run/RunSettings.h"
#include "StitchBuilders.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace {

class DesignStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetRunSettings(); }
    void TearDown() override { ResetRunSettings(); }

    // Opening is expected to succeed even when the list is damaged, so a refusal returned from
    // here is the walk's own.
    DesignResult Walk(const Bytes& design, DesignStatistics& stats) {
        WriteWholeFile(m_dir.File("d"), design);
        DesignResult result;
        UniqueFd fd = OpenDesignPath(m_dir.File("d"), O_RDONLY, result);
        EXPECT_TRUE(result.ok);
        return WalkDesignStatistics(fd.Get(), stats);
    }

    TempDir m_dir;
};

TEST_F(DesignStatisticsTest, ExtentsSizesAndOffsets) {
    // X reaches -500 .. 2500, Y -300 .. 700, the origin included.
    CompiledBuilder design;
    // The positions reached are (-500, 200), (2500, 700), (2500, -300) and, by the end record,
    // (1500, 0).
    design.Origin().Move(-500, 200).Move(3000, 500).Move(0, -1000).End(-1000, 300);
    DesignStatistics stats;
    ASSERT_TRUE(Walk(design.Data(), stats).ok);
    EXPECT_EQ(stats.minX, -500);
    EXPECT_EQ(stats.maxX, 2500);
    EXPECT_EQ(stats.minY, -300);
    EXPECT_EQ(stats.maxY, 700);
    // 16900 less half the span of 3000, less the minimum of -500, gives 15900. The edge offsets
    // below match 100 less the minimum: 100 + 500 = 600 and 100 + 300 = 400.
    EXPECT_EQ(stats.middleOffsetX, 15900);
    EXPECT_EQ(stats.middleOffsetY, 400);
    EXPECT_EQ(stats.edgeOffsetX, 600);
    EXPECT_EQ(stats.edgeOffsetY, 400);
    ApplyDesignStatistics(stats);
    // The width is kept as a negative number, the height as a positive one.
    EXPECT_EQ(g_designWidth, -3000);
    EXPECT_EQ(g_designHeight, 1000);
}

TEST_F(DesignStatisticsTest, OriginCountsAsAPosition) {
    // X -500 .. 2500 and Y -800 .. 1200 reached only through moves away from 0.
    CompiledBuilder design;
    design.Origin().Move(2500, 1200).Move(-3000, -2000).End(1000, 800);
    DesignStatistics stats;
    ASSERT_TRUE(Walk(design.Data(), stats).ok);
    ApplyDesignStatistics(stats);
    EXPECT_EQ(g_designWidth, -3000);
    EXPECT_EQ(g_designHeight, 2000);

    CompiledBuilder away;
    away.Origin().Move(100, 100).Move(50, 50).End();
    // The stats still hold the first design's values here, so the walk has to start them afresh.
    // Without the origin the minimum would be 100.
    ASSERT_TRUE(Walk(away.Data(), stats).ok);
    EXPECT_EQ(stats.minX, 0);
    EXPECT_EQ(stats.minY, 0);
    EXPECT_EQ(stats.maxX, 150);
}

TEST_F(DesignStatisticsTest, OddSpanTruncatesInTheMiddleOffset) {
    CompiledBuilder design;
    design.Origin().Move(3001, 0).End();
    DesignStatistics stats;
    ASSERT_TRUE(Walk(design.Data(), stats).ok);
    // Half of 3001 is cut to 1500, which gives 15400.
    EXPECT_EQ(stats.middleOffsetX, 16900 - 1500);
}

TEST_F(DesignStatisticsTest, UnitCountsFollowTheUnitCycleAndSkipUnitsAfterNone) {
    // Set before the walk, which needs the sizes to know where the cycle ends: with unit 3 None it
    // runs 1, 2, 1, 2.
    g_unitSize[0] = 1;
    g_unitSize[1] = 2;
    g_unitSize[2] = SIZE_NONE;
    CompiledBuilder design;
    design.Origin().Move(10, 0);                    // unit 1: 2 records
    design.ColorChange(5, 0);                       // unit 1 (then unit 2)
    design.Move(1, 1).Move(1, 1).ColorChange(1, 0); // unit 2, then unit 1 (3 is None)
    design.Move(1, 1).ColorChange(1, 0);            // unit 1, then unit 2
    design.End(1, 1);                               // unit 2
    DesignStatistics stats;
    ASSERT_TRUE(Walk(design.Data(), stats).ok);
    // A colour change counts on the unit in use before it, not on the one it switches to. Unit 1
    // gets 3 and then 2 records, unit 2 gets 3 and then 1.
    EXPECT_EQ(stats.records, 9);
    // One more than the three changes, as the records before the first change are a block too.
    EXPECT_EQ(stats.colourBlocks, 4);
    EXPECT_EQ(stats.unitCounts[0], 5);
    EXPECT_EQ(stats.unitCounts[1], 4);
    for (int k = 2; k < UNIT_COUNT; ++k)
        EXPECT_EQ(stats.unitCounts[k], 0);
}

TEST_F(DesignStatisticsTest, TenUnitsWrapToUnitOne) {
    CompiledBuilder design;
    design.Origin();
    for (int i = 0; i < 11; ++i)
        design.ColorChange(10, 0);
    design.End();
    DesignStatistics stats;
    ASSERT_TRUE(Walk(design.Data(), stats).ok);
    // Origin, first and eleventh change on unit 1; the end record on unit 2.
    EXPECT_EQ(stats.unitCounts[0], 3);
    // The second change and the end record; units 3 to 10 have one change each.
    EXPECT_EQ(stats.unitCounts[1], 2);
    for (int k = 2; k < UNIT_COUNT; ++k)
        EXPECT_EQ(stats.unitCounts[k], 1) << "unit " << k + 1;
    EXPECT_EQ(stats.colourBlocks, 12);
}

TEST_F(DesignStatisticsTest, TapeOfADesignWithoutColourChange) {
    CompiledBuilder design;
    design.Origin();
    for (int i = 0; i < 998; ++i)
        design.Move(10, 10);
    design.End();
    DesignStatistics stats;
    ASSERT_TRUE(Walk(design.Data(), stats).ok);
    // The origin, 998 moves and the end record. Asserted, because the tape length below holds for
    // this count.
    ASSERT_EQ(stats.unitCounts[0], 1000);
    ApplyDesignStatistics(stats);
    EXPECT_EQ(g_tapeLength[0], 270); // 1000 sequins of 2 mm
    EXPECT_EQ(g_tapeLengthTotal, 270);
}

TEST_F(DesignStatisticsTest, MovesLeaveOutTheEndAndColourChangesWithoutMovement) {
    struct Case {
        const char* name;
        CompiledBuilder design;
        // The origin counts and the end record does not, so a design with nothing else gives 1.
        std::int32_t moves;
    };
    std::vector<Case> cases;
    cases.push_back({"plain", CompiledBuilder().Origin().Move(1, 0).Move(0, 1).End(5, 5), 3});
    cases.push_back(
        {"empty change", CompiledBuilder().Origin().Move(1, 0).ColorChange().Move(2, 0).End(), 3});
    cases.push_back(
        {"moving change", CompiledBuilder().Origin().ColorChange(3, 0).Move(1, 1).End(), 3});
    // An empty change folded into a record that does not move either: that
    // one is left out as well.
    cases.push_back(
        {"two empty", CompiledBuilder().Origin().ColorChange().Move(0, 0).Move(4, 0).End(), 2});
    // The end record is never skipped, even when a change is folded into it.
    cases.push_back(
        {"change before end", CompiledBuilder().Origin().Move(1, 1).ColorChange().End(), 2});
    cases.push_back({"only end", CompiledBuilder().Origin().End(), 1});
    // Records of the repeat step: flags 0x01 only.
    CompiledBuilder repeat;
    // There is no origin record here: the first stored record counts as a move, and the change is
    // folded into (5, 5), which makes 2.
    repeat.Stored(100, 0, 0).Stored(0, 0, REC_COLOR_CHANGE).Stored(5, 5, 0).Stored(0, 0, REC_END);
    cases.push_back({"repeat records", repeat, 2});
    for (Case& c : cases) {
        DesignStatistics stats;
        ASSERT_TRUE(Walk(c.design.Data(), stats).ok) << c.name;
        EXPECT_EQ(stats.moves, c.moves) << c.name;
    }
}

TEST_F(DesignStatisticsTest, RefusesDamagedLists) {
    DesignStatistics stats;
    const DesignResult noEnd = Walk(CompiledBuilder().Origin().Move(1, 1).Data(), stats);
    EXPECT_FALSE(noEnd.ok);
    // Records of 12 bytes follow a header of 512. Two are present, so the missing third would
    // start at 512 + 24 = 536.
    EXPECT_EQ(noEnd.offset, 536);

    // A single move the machine's packet cannot carry, refused where it is.
    CompiledBuilder huge;
    // 65535 passes in both directions and 65536 is refused. That move is the third record, hence
    // 536 again.
    huge.Origin().Move(65535, -65535).Move(65536, 0).End();
    const DesignResult tooLong = Walk(huge.Data(), stats);
    EXPECT_FALSE(tooLong.ok);
    EXPECT_EQ(tooLong.offset, 536);

    // Positions more than 10 km out, reached by moves the packet carries.
    CompiledBuilder far;
    far.Origin();
    // 15259 moves reach -999998565 and the next one -1000064100. The origin is record 0, so move n
    // is record n and the refusal points at the last move.
    for (int i = 0; i < 15260; ++i)
        far.Move(-65535, 0);
    far.End();
    const DesignResult tooFar = Walk(far.Data(), stats);
    EXPECT_FALSE(tooFar.ok);
    EXPECT_EQ(tooFar.offset, 512 + 12 * 15260);
}

TEST_F(DesignStatisticsTest, HeaderToSettingsAndBack) {
    DesignHeader header = FreshDesignHeader(1234);
    auto bytes = EncodeDesignHeader(header);
    // Each slot takes 4 bytes with the low byte first. Slot 3 is unit 3, which the settings keep
    // in g_unitSize[2].
    bytes[4 * 3] = 5;      // unit 3 None
    bytes[4 * 12] = 5;     // Free Size
    bytes[4 * 14 + 2] = 9; // garbage in an upper byte
    bytes[4 * 16] = 1;     // repeat applied
    // Slot 13 gets garbage in its three upper bytes, as slot 14 did in one. The settings below
    // still come out as 1 and 0, so the low byte alone counts.
    for (int i = 1; i < 4; ++i)
        bytes[4 * 13 + i] = 0xEE;
    ApplyDesignHeader(DecodeDesignHeader(bytes.data()));
    EXPECT_EQ(g_unitSize[2], 5);
    EXPECT_EQ(g_workAreaYIndex, 5);
    EXPECT_EQ(g_colorStop, 1);
    EXPECT_EQ(g_offsetOn, 0);
    EXPECT_EQ(g_repeatApplied, 1);
    // The limit is derived from the work area index, so the header has to be applied first.
    DeriveWorkAreaYLimit(YLimitContext::DesignLoad);
    EXPECT_EQ(g_workAreaYLimit, 65000);

    g_unitSize[0] = 0x104; // only the low byte goes into the slot
    const DesignHeader back = DesignHeaderFromSettings(100, 1234);
    EXPECT_EQ(back.unitSize[0], 4);
    EXPECT_EQ(back.unitSize[2], 5);
    // The count comes from the argument, as the settings hold no record count of the design.
    EXPECT_EQ(back.recordCount, 1234);
    EXPECT_EQ(back.repeatApplied, 1);

    // A fresh design resets the operator's changes.
    g_offsetOn = 1;
    ApplyFreshDesignSettings();
    // Compared as encoded bytes, so a slot still holding the 0x104 of unit 1, the None of unit 3
    // or the repeat flag would show up.
    EXPECT_EQ(EncodeDesignHeader(DesignHeaderFromSettings(100, 7)),
              EncodeDesignHeader(FreshDesignHeader(7)));
}

} // namespace
