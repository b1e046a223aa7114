// Where a run stands: one numbering of sequins for a run from the start and
// a resumed one, the colour block, and a time left that neither freezes nor
// grows while the machine stands. The figures are worked out by hand from
// the rules in RunProgress.h.
#include "link/MachineProtocol.h"
#include "run/ResumedTransfer.h"
#include "run/RunProgress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = RunProgress::Clock;

PassStep Step(int moveType, int unit = 1) {
    PassStep step;
    step.kind = moveType == MOVE_END ? PassStep::Kind::End : PassStep::Kind::Move;
    step.moveType = moveType;
    step.unit = unit;
    return step;
}

// Packets 1..n of a plain run, the k-th going out at k x `pace` after t0.
void Feed(RunProgress& progress, Clock::time_point t0, int from, int to, Clock::duration pace) {
    for (int k = from; k <= to; ++k) {
        progress.NotePacket(k, Step(MOVE_PLAIN));
        progress.NoteProgress(t0 + pace * k);
    }
}

} // namespace

TEST(RunProgressText, SaysWhereTheRunStandsAndTheTimeLeftOnceKnown) {
    struct Case {
        std::int32_t sequin, total;
        int block, unit;
        std::optional<std::chrono::seconds> left;
        bool standing;
        const char* text;
    };
    const Case cases[] = {
        {120, 2000, 2, 3, 250s, false,
         "Sequin 120 of 2000 (6 %), colour block 2, unit 3, about 4 min 10 s left"},
        {5, 10, 1, 1, 42s, false, "Sequin 5 of 10 (50 %), colour block 1, unit 1, about 42 s left"},
        {0, 0, 1, 1, std::nullopt, false, "Sequin 0 of 0 (0 %), colour block 1, unit 1"},
        {7, 10, 2, 2, 3s, true,
         "Sequin 7 of 10 (70 %), colour block 2, unit 2, the machine is standing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunProgressText(c.sequin, c.total, c.block, c.unit, c.left, c.standing), c.text);
}

// 1.7 s a packet: after 6 of 10 sequins, 4 are left, 6.8 s, which is 7 s
// rounded (6 s truncated). The first packet only starts the clock, so the
// pace is known once six have gone out.
TEST(RunProgress, TimeLeftIsRoundedAndKnownOnlyOnceThePaceIs) {
    const Clock::time_point t0{};
    RunProgress progress(10);
    Feed(progress, t0, 1, 5, 1700ms);
    EXPECT_EQ(progress.TimeLeft(t0 + 8500ms), std::nullopt) << "four gaps are not a pace yet";
    Feed(progress, t0, 6, 6, 1700ms);
    EXPECT_EQ(progress.Sequin(), 6);
    EXPECT_EQ(progress.TimeLeft(t0 + 10200ms), std::optional<std::chrono::seconds>(7s));
}

// A stand (here 30 s, a colour stop) is not pace: while it lasts the text
// says the machine stands, and afterwards the time left is what the pace
// gives, not inflated by the stand. 4 x 1.7 s = 6.8 s is the limit.
TEST(RunProgress, TheTimeTheMachineStandsIsNotPace) {
    const Clock::time_point t0{};
    RunProgress progress(10);
    Feed(progress, t0, 1, 6, 1700ms);
    const Clock::time_point last = t0 + 10200ms;
    EXPECT_FALSE(progress.Standing(last + 6700ms));
    EXPECT_TRUE(progress.Standing(last + 6900ms));
    EXPECT_EQ(progress.TimeLeft(last + 6900ms), std::nullopt);
    EXPECT_EQ(progress.Text(last + 6900ms),
              "Sequin 6 of 10 (60 %), colour block 1, unit 1, the machine is standing");

    progress.NotePacket(7, Step(MOVE_PLAIN));
    progress.NoteProgress(last + 30s);
    EXPECT_FALSE(progress.Standing(last + 30s));
    // 3 left at 1.7 s: 5.1 s, 5 s.
    EXPECT_EQ(progress.TimeLeft(last + 30s), std::optional<std::chrono::seconds>(5s));
}

TEST(RunProgress, AFinishedRunDoesNotStand) {
    const Clock::time_point t0{};
    RunProgress progress(3);
    Feed(progress, t0, 1, 3, 100ms);
    progress.NotePacket(4, Step(MOVE_END));
    progress.NoteProgress(t0 + 400ms);
    EXPECT_EQ(progress.Sequin(), 3) << "the end packet is no sequin";
    EXPECT_FALSE(progress.Standing(t0 + 1h));
}

// The full run: colour change (selects unit 1), move, move, colour change,
// move, colour change, move, end. Colour blocks: packets 1-3 block 1, 4-5
// block 2, 6-7 block 3. Resumed after sequin 6 the machine is in block 3,
// and the preamble's colour changes neither count sequins nor blocks.
TEST(RunProgress, AResumedRunCountsAsTheFullRunDoes) {
    const std::vector<int> types = {MOVE_COLOR_CHANGE, MOVE_PLAIN, MOVE_PLAIN,
                                    MOVE_COLOR_CHANGE, MOVE_PLAIN, MOVE_COLOR_CHANGE,
                                    MOVE_PLAIN,        MOVE_END};
    const std::vector<int> units = {1, 1, 1, 2, 2, 3, 3, 3};
    RunPlan full;
    for (std::size_t i = 0; i < types.size(); ++i) {
        PlannedPacket packet;
        packet.step = Step(types[i], units[i]);
        full.packets.push_back(packet);
    }
    RunProgress fresh(full.SequinCount());
    for (std::size_t i = 0; i < 6; ++i)
        fresh.NotePacket(static_cast<std::int32_t>(i) + 1, full.packets[i].step);
    EXPECT_EQ(fresh.Sequin(), 6);
    EXPECT_EQ(fresh.ColourBlock(), 3);

    ResumedTransfer transfer;
    ASSERT_TRUE(BuildResumedTransfer(full, 6, transfer));
    EXPECT_EQ(transfer.colourBlockAfter, 3);
    RunProgress resumed(transfer.sequinCount, transfer.resumeAfter, transfer.colourBlockAfter);
    for (const ResumedPacket& packet : transfer.packets) {
        resumed.NotePacket(packet.sequin, packet.planned.step);
        if (packet.preamble) {
            EXPECT_EQ(resumed.Sequin(), 6);
            EXPECT_EQ(resumed.ColourBlock(), 3);
        }
    }
    EXPECT_EQ(resumed.Sequin(), 7);
    EXPECT_EQ(resumed.ColourBlock(), 3);
    EXPECT_EQ(resumed.Unit(), 3);
}
