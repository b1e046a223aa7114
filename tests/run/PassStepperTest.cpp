// The pass over a compiled design, record by record: folding, units, the
// run's packets with their speeds, and the counts that the settings block
// and the machine rely on.
#include "run/AckBudget.h"
#include "run/DesignStatistics.h"
#include "link/MachineProtocol.h"
#include "run/PassStepper.h"
#include "run/PlotFit.h"
#include "run/RunSettings.h"
#include "StitchBuilders.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class PassStepperTest : public ::testing::Test {
protected:
    void SetUp() override { ResetRunSettings(); }
    void TearDown() override { ResetRunSettings(); }

    // Every step of one pass over the design.
    std::vector<PassStep> Pass(const CompiledBuilder& design, PassMode mode, bool placeFirst,
                               RunSpeed& speed) {
        WriteWholeFile(m_dir.File("d"), design.Data());
        DesignResult result;
        UniqueFd fd = OpenDesignPath(m_dir.File("d"), O_RDONLY, result);
        EXPECT_TRUE(result.ok);
        DesignPass pass(fd.Get(), mode, placeFirst, speed);
        std::vector<PassStep> steps;
        PassStep step;
        while (pass.Next(step))
            steps.push_back(step);
        EXPECT_TRUE(pass.Error().ok) << pass.Error().Describe();
        return steps;
    }
    std::vector<PassStep> Run(const CompiledBuilder& design, bool placeFirst = false) {
        RunSpeed speed;
        return Pass(design, PassMode::Run, placeFirst, speed);
    }
    std::vector<PassStep> Preview(const CompiledBuilder& design) {
        RunSpeed speed;
        return Pass(design, PassMode::Preview, false, speed);
    }
    // The packets a run sends: every step but the placing and folded ones.
    static std::vector<PassStep> Packets(const std::vector<PassStep>& steps) {
        std::vector<PassStep> packets;
        for (const PassStep& step : steps)
            if (step.kind == PassStep::Kind::Move || step.kind == PassStep::Kind::End)
                packets.push_back(step);
        return packets;
    }
    static int Counted(const std::vector<PassStep>& steps) {
        int count = 0;
        for (const PassStep& step : steps)
            count += step.kind == PassStep::Kind::Move;
        return count;
    }

    TempDir m_dir;
};

// a, b ordinary; c a colour change; d, e, f, g ordinary, nothing else near.
TEST_F(PassStepperTest, SpeedSlowsBeforeAColourChangeAndRampsUpAfterIt) {
    CompiledBuilder design;
    design.Move(10, 0).Move(10, 0).ColorChange(10, 0).Move(10, 0).Move(10, 0).Move(10, 0);
    design.Move(10, 0);
    for (int i = 0; i < 6; ++i)
        design.Move(10, 0);
    design.End();
    const std::vector<PassStep> packets = Packets(Run(design));
    const std::int32_t expected[] = {76, 69, 69, 62, 55, 60, 76};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(packets[i].speed, expected[i]) << "record " << char('a' + i);
    EXPECT_EQ(packets[2].moveType, MOVE_COLOR_CHANGE);
    EXPECT_EQ(packets[0].moveType, MOVE_PLAIN);
}

TEST_F(PassStepperTest, LookAheadByTheRecordFiveAhead) {
    struct Case {
        std::int32_t y;
        std::int32_t slowDown; // -1: no change
    };
    const Case cases[] = {{700, 4}, {-700, 4}, {900, 6}, {560, 3}, {550, -1}, {651, 4}, {801, 6}};
    for (const Case& c : cases) {
        const MoveRecord ahead[5] = {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {0, c.y, 0}};
        EXPECT_EQ(LookAheadSlowDown(ahead, 5), c.slowDown) << c.y;
    }
    // A stop 1..4 ahead wins over the fifth record; a stop fifth changes nothing.
    for (int at = 0; at < 5; ++at) {
        MoveRecord ahead[5] = {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 1, 0}, {0, 900, 0}};
        ahead[at].flags = at % 2 ? REC_END : REC_COLOR_CHANGE;
        const std::int32_t expected[] = {2, 3, 4, 6, -1};
        EXPECT_EQ(LookAheadSlowDown(ahead, at + 1), expected[at]) << at;
    }
}

TEST_F(PassStepperTest, SlowDownFromALongMoveAheadFloorsAndRamps) {
    // The record five ahead of the first is long: the count 6 takes the
    // speed down to 48, which is not above 52 and so stays (it goes out as
    // 54); one record at 53 follows, then the top speed.
    CompiledBuilder design;
    design.Move(10, 0);
    for (int i = 0; i < 4; ++i)
        design.Move(10, 0);
    design.Move(0, 900);
    for (int i = 0; i < 8; ++i)
        design.Move(10, 0);
    design.End();
    const std::vector<PassStep> packets = Packets(Run(design));
    const std::int32_t expected[] = {76, 69, 62, 55, 48, 48, 48, 53, 76};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(packets[i].speed, expected[i]) << i;
}

TEST_F(PassStepperTest, EmptyColourChangeIsFoldedIntoTheNextRecord) {
    CompiledBuilder design;
    design.Origin().Move(5, 5).ColorChange().Move(7, 0).Move(1, 1).End(2, 2);
    const std::vector<PassStep> steps = Run(design);
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[2].kind, PassStep::Kind::Skip);
    EXPECT_EQ(steps[3].kind, PassStep::Kind::Move);
    EXPECT_TRUE(steps[3].colourChange);
    EXPECT_EQ(steps[3].moveType, MOVE_COLOR_CHANGE);
    EXPECT_FALSE(steps[3].longMove);
    EXPECT_EQ(steps[3].unit, 2);
    EXPECT_EQ(steps[4].unit, 2);
    EXPECT_EQ(steps[4].moveType, MOVE_PLAIN);
    EXPECT_EQ(steps[5].kind, PassStep::Kind::End);
    EXPECT_EQ(steps[5].moveType, MOVE_END);
    EXPECT_EQ(steps[5].delta.dx, 2);
}

TEST_F(PassStepperTest, EndAfterAnEmptyColourChangeStaysTheEnd) {
    // The folded change must not turn the end into a colour change, nor
    // fold the end record away.
    for (const bool endMoves : {false, true}) {
        CompiledBuilder design;
        design.Origin().Move(5, 5).ColorChange();
        if (endMoves)
            design.End(3, 0);
        else
            design.End();
        const std::vector<PassStep> steps = Run(design);
        ASSERT_EQ(steps.size(), 4u);
        EXPECT_EQ(steps.back().kind, PassStep::Kind::End);
        EXPECT_EQ(steps.back().moveType, MOVE_END);
        EXPECT_EQ(Counted(Preview(design)), 2);
    }
}

TEST_F(PassStepperTest, UnitsCycleAndSkipUnitsAfterNone) {
    g_unitSize[0] = 1;
    g_unitSize[1] = 2;
    g_unitSize[2] = SIZE_NONE;
    CompiledBuilder design;
    design.Origin();
    for (int i = 0; i < 4; ++i)
        design.ColorChange(10, 0);
    design.End();
    std::vector<int> units;
    for (const PassStep& step : Preview(design))
        units.push_back(step.unit);
    EXPECT_EQ(units, (std::vector<int>{1, 2, 1, 2, 1, 1}));

    // Ten units in use wrap from 10 to 1.
    ResetRunSettings();
    CompiledBuilder ten;
    ten.Origin();
    for (int i = 0; i < 10; ++i)
        ten.ColorChange(10, 0);
    ten.End();
    EXPECT_EQ(Preview(ten)[10].unit, 1);
}

TEST_F(PassStepperTest, WrapToUnitOneSizedNoneDoesNotLoop) {
    g_unitSize[0] = SIZE_NONE;
    CompiledBuilder design;
    design.Origin().Move(1, 0).ColorChange(10, 0).ColorChange(10, 0).Move(1, 1).End();
    const std::vector<PassStep> steps = Preview(design);
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[2].unit, 2);
    EXPECT_FALSE(steps[2].unitWrapBlocked);
    // Unit 3 is 3 mm: no wrap yet. Make unit 3 None to force one.
    g_unitSize[2] = SIZE_NONE;
    const std::vector<PassStep> blocked = Preview(design);
    EXPECT_TRUE(blocked[3].unitWrapBlocked);
    EXPECT_EQ(blocked[3].unit, 1);
    EXPECT_EQ(blocked.back().kind, PassStep::Kind::End);

    WriteWholeFile(m_dir.File("c"), design.Data());
    DesignResult result;
    UniqueFd fd = OpenDesignPath(m_dir.File("c"), O_RDONLY, result);
    DesignStatistics count;
    EXPECT_TRUE(WalkDesignStatistics(fd.Get(), count).ok);
    EXPECT_TRUE(count.unitWrapBlocked);
    EXPECT_EQ(count.moves, 5);
}

TEST_F(PassStepperTest, LongMovesAreFlaggedOnPlainPacketsOnly) {
    CompiledBuilder design;
    design.Origin().Move(1101, 0).Move(0, -1101).Move(1100, 1100).ColorChange(5000, 0);
    design.Move(3, 3).End(4000, 0);
    const std::vector<PassStep> steps = Run(design);
    EXPECT_TRUE(steps[1].longMove);
    EXPECT_TRUE(steps[2].longMove);
    EXPECT_FALSE(steps[3].longMove);
    EXPECT_FALSE(steps[4].longMove); // colour change
    EXPECT_FALSE(steps[6].longMove); // end
}

TEST_F(PassStepperTest, RunSendsAsManyPacketsAsThePreviewCounts) {
    CompiledBuilder design;
    design.Origin().Move(5, 5).ColorChange().Move(7, 0).ColorChange(3, 3).Move(0, 0);
    design.ColorChange().ColorChange().Move(1, 2).ColorChange().End(9, 9);
    const std::vector<PassStep> run = Run(design, true);
    EXPECT_EQ(run.front().kind, PassStep::Kind::PlaceStart);
    EXPECT_EQ(static_cast<int>(Packets(run).size()), Counted(Preview(design)));
    EXPECT_EQ(Packets(run).back().moveType, MOVE_END);
}

TEST_F(PassStepperTest, AListOfOnlyTheEndRecordStillEndsTheRun) {
    CompiledBuilder design;
    design.End(5, 5);
    const std::vector<PassStep> steps = Run(design, true);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].kind, PassStep::Kind::End);
    EXPECT_EQ(steps[0].moveType, MOVE_END);
}

TEST_F(PassStepperTest, SpeedAndRampCarryOverToTheNextPass) {
    // The speed of the last packet and the ramp-up count outlive a pass;
    // the slow-down count does not.
    CompiledBuilder design;
    design.Move(1, 0).Move(1, 0).End();
    RunSpeed speed;
    Pass(design, PassMode::Run, false, speed);
    EXPECT_EQ(speed.speed, 69);
    EXPECT_EQ(speed.rampUp, 0);
    const std::vector<PassStep> second = Pass(design, PassMode::Run, false, speed);
    // The count 2 set by the first record of the last pass is gone: top speed.
    EXPECT_EQ(second[0].speed, 76);
}

TEST(AckBudget, ByLengthAndSetupAction) {
    struct Case {
        std::int32_t n;
        std::int32_t action;
        std::int32_t polls;
    };
    const Case cases[] = {
        {4000, SETUP_EXIT, 300},   {9000, SETUP_EXIT, 600},
        {-9000, SETUP_TRACE, 600}, {5000, SETUP_MIDDLE, 1000},
        {1000, SETUP_EDGE, 200},   {4, SETUP_EDGE, 0},
        {15900, SETUP_EXIT, 1060}, {INT32_MIN, SETUP_EXIT, 143165576},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AckPollBudget(c.n, c.action), c.polls) << c.n << " " << c.action;
}

TEST(PlotFit, FrameAndScale) {
    // Client 800 x 600: frame 40, 680, -30, -510; W = 720, H = 540.
    const PlotFrameBounds frame{40, 680, -30, -510};
    const PlotFit wide = FitDesignToPlot(frame, {-500, 2500, -300, 700});
    EXPECT_DOUBLE_EQ(wide.spanX, 3000);
    EXPECT_DOUBLE_EQ(wide.spanY, 1000);
    EXPECT_DOUBLE_EQ(wide.scale, 720.0 / 3000);
    EXPECT_DOUBLE_EQ(wide.startX, (360 + 40) + (1500.0 - 2500) * wide.scale);
    EXPECT_DOUBLE_EQ(wide.startY, (-270 - 30) + (500.0 - 700) * wide.scale);

    const PlotFit tall = FitDesignToPlot(frame, {0, 100, -5400, 0});
    EXPECT_DOUBLE_EQ(tall.scale, 540.0 / 5400);

    // No X movement: the plot starts at the frame's right edge.
    const PlotFit column = FitDesignToPlot(frame, {0, 0, -1000, 1000});
    EXPECT_DOUBLE_EQ(column.startX, 680);
    // No movement at all: finite scale, the frame's corner.
    const PlotFit point = FitDesignToPlot(frame, {0, 0, 0, 0});
    EXPECT_TRUE(std::isfinite(point.scale));
    EXPECT_GT(point.scale, 0);
    EXPECT_DOUBLE_EQ(point.startX, 680);
    EXPECT_DOUBLE_EQ(point.startY, -510);
}

} // namespace
