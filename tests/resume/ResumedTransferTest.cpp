// The transfer that takes a run up again after sequin N: the colour changes
// that bring the machine back to its unit, then the full run's own packets.
#include "link/MachineProtocol.h"
#include "run/ResumedTransfer.h"
#include "run/RunSettings.h"
#include "run/RunSettingsBlock.h"
#include "StitchBuilders.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace {

class ResumedTransferTest : public ::testing::Test {
protected:
    // The run settings are process-wide and the planned speeds depend on them, g_topSpeed among
    // others, so no test may inherit another's values.
    void SetUp() override { ResetRunSettings(); }
    void TearDown() override { ResetRunSettings(); }

    RunPlan Plan(const CompiledBuilder& design) {
        WriteWholeFile(m_dir.File("d"), design.Data());
        DesignResult result;
        UniqueFd fd = OpenDesignPath(m_dir.File("d"), O_RDONLY, result);
        EXPECT_TRUE(result.ok);
        RunSpeed speed;
        RunPlan plan;
        EXPECT_TRUE(PlanRun(fd.Get(), true, speed, plan).ok);
        // The plan outlives the descriptor, which closes on return; the tests work from the
        // planned packets alone.
        return plan;
    }

    // Packets of the full run: 1 (100,0), 2 (0,100), 3 colour change with
    // movement (unit 2), 4 (10,10), 5 a folded colour change (unit 3), then
    // seven ordinary moves and the end. M = 12.
    static CompiledBuilder TwoChanges() {
        CompiledBuilder design;
        // The last ColorChange has no movement of its own and is folded into the Move(20, 0)
        // below, so the two records make one packet, number 5.
        design.Origin().Move(100, 0).Move(0, 100).ColorChange(50, 50).Move(10, 10).ColorChange();
        design.Move(20, 0);
        for (int i = 0; i < 7; ++i)
            design.Move(30, -30);
        design.End();
        return design;
    }

    TempDir m_dir;
};

TEST_F(ResumedTransferTest, PreambleBringsTheMachineToTheUnitOfSequinN) {
    const RunPlan full = Plan(TwoChanges());
    ASSERT_EQ(full.SequinCount(), 12);
    ASSERT_EQ(full.packets[2].step.moveType, MOVE_COLOR_CHANGE);
    ASSERT_EQ(full.packets[4].step.moveType, MOVE_COLOR_CHANGE);

    // Here changes counts the colour changes among packets 1..after, and unit is 1 plus that
    // number, since two changes do not reach the wrap.
    struct Case {
        std::int32_t after;
        std::int32_t changes;
        int unit;
        const char* what;
    };
    const Case cases[] = {
        {0, 0, 1, "from the start: the full run"},
        {1, 0, 1, "no colour change before N"},
        {2, 0, 1, "a colour change exactly at N + 1"},
        {3, 1, 2, "the colour change with movement is N itself"},
        {4, 1, 2, "a folded colour change at N + 1"},
        {5, 2, 3, "both colour changes passed"},
        {11, 2, 3, "several passed, the slowing before the end"},
        {12, 2, 3, "N = M: only the end packet is left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResumedTransfer transfer;
        ASSERT_TRUE(BuildResumedTransfer(full, c.after, transfer));
        EXPECT_EQ(transfer.resumeAfter, c.after);
        EXPECT_EQ(transfer.sequinCount, 12);
        EXPECT_EQ(transfer.colourChangesPassed, c.changes);
        EXPECT_EQ(transfer.unitAfter, c.unit);
        // The full plan has 13 packets with the end packet. After 5 there are 8 left, and 2
        // preamble changes make 10; after 12 it is 2 + 1 = 3.
        ASSERT_EQ(transfer.packets.size(), static_cast<std::size_t>(c.changes + 13 - c.after));
        // The full run's block carries 13: the origin and packets 1..12.
        EXPECT_EQ(transfer.SettingsBlockCount(13), c.changes + 13 - c.after);
        EXPECT_EQ(transfer.SettingsBlockCount(13),
                  static_cast<std::int32_t>(transfer.packets.size()));

        // Index after is packet after + 1, the first one resumed. For after = 12 that is the end
        // packet, so the index stays in range.
        const PlannedPacket& next = full.packets[static_cast<std::size_t>(c.after)];
        // The preamble runs at that packet's speed, but never below 54.
        const std::int32_t speed = std::max<std::int32_t>(next.step.speed, 54);
        int preambleUnit = 1;
        for (std::int32_t i = 0; i < c.changes; ++i) {
            const ResumedPacket& change = transfer.packets[static_cast<std::size_t>(i)];
            EXPECT_TRUE(change.preamble);
            // A preamble change is no sequin of the run, so it has number 0 and a step kind other
            // than Move.
            EXPECT_EQ(change.sequin, 0);
            EXPECT_EQ(change.planned.step.kind, PassStep::Kind::Skip);
            EXPECT_EQ(change.planned.packet,
                      (MovePacket{233, 0, 0, 0, 0, 0x10, static_cast<std::uint8_t>(speed)}));
            EXPECT_GT(change.planned.step.unit, preambleUnit) << "each change moves the unit on";
            preambleUnit = change.planned.step.unit;
        }
        // Without changes the loop does not run and the unit stays at 1, as the first three cases
        // expect.
        EXPECT_EQ(preambleUnit, c.unit);
        // The plan's packets sit behind the preamble, shifted down by after: with after = 4 and
        // one change, k = 4 is at index 1. Since k starts at after, the unsigned index cannot drop
        // below zero.
        for (std::size_t k = static_cast<std::size_t>(c.after); k < full.packets.size(); ++k) {
            const ResumedPacket& own =
                transfer.packets[static_cast<std::size_t>(c.changes) + k - c.after];
            EXPECT_FALSE(own.preamble);
            EXPECT_EQ(own.sequin, static_cast<std::int32_t>(k) + 1);
            EXPECT_EQ(own.planned.packet, full.packets[k].packet) << "packet " << k + 1;
            EXPECT_EQ(own.planned.step.unit, full.packets[k].step.unit);
        }
        // Progress in the full run stands at N while the preamble goes out and then rises by one a
        // packet: for after = 5 the transfer's tenth packet gives 5 + 10 - 2 = 13.
        EXPECT_EQ(transfer.FullRunPacket(0), c.after);
        EXPECT_EQ(transfer.FullRunPacket(c.changes), c.after);
        EXPECT_EQ(transfer.FullRunPacket(c.changes + 1), c.after + 1);
        EXPECT_EQ(transfer.FullRunPacket(static_cast<std::int32_t>(transfer.packets.size())), 13)
            << "the end packet";
    }
}

TEST_F(ResumedTransferTest, PreambleTakesTheSpeedOfTheFirstPacketResumed) {
    // Packet 11 goes out slowed (the end is near), so its speed differs
    // from the top speed the preamble would otherwise carry.
    const RunPlan full = Plan(TwoChanges());
    // Without this the test would prove nothing: with packet 11 at top speed, a preamble built
    // from either speed would pass.
    ASSERT_LT(full.packets[10].step.speed, g_topSpeed);
    ResumedTransfer transfer;
    ASSERT_TRUE(BuildResumedTransfer(full, 10, transfer));
    ASSERT_EQ(transfer.PreambleCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(transfer.packets[static_cast<std::size_t>(i)].planned.packet[6],
                  full.packets[10].packet[6]);
}

TEST_F(ResumedTransferTest, ResumePointOutsideTheRunIsRefused) {
    const RunPlan full = Plan(TwoChanges());
    ResumedTransfer transfer;
    // 12 is the last point accepted, with just the end packet left to send, so 13 is the first one
    // past the run.
    for (std::int32_t after : {-1, 13, 100000}) {
        EXPECT_FALSE(BuildResumedTransfer(full, after, transfer)) << after;
        // A refused transfer holds no packets that a caller could go on to send.
        EXPECT_TRUE(transfer.packets.empty());
    }
    // Even 0 is refused here, because there is no packet to go on with.
    EXPECT_FALSE(BuildResumedTransfer(RunPlan{}, 0, transfer)) << "a plan without an end packet";
}

TEST_F(ResumedTransferTest, BytesCarryTheTransfersOwnCount) {
    const RunPlan full = Plan(TwoChanges());
    // Holds the full run's 13 in each case, so ResumedTransferBytes has to put in the transfer's
    // own count itself.
    const SettingsBlockValues values = SettingsBlockFromRunSettings(13);
    for (std::int32_t after : {0, 5, 12}) {
        ResumedTransfer transfer;
        ASSERT_TRUE(BuildResumedTransfer(full, after, transfer));
        const std::vector<std::uint8_t> bytes = ResumedTransferBytes(transfer, values);
        SettingsBlockValues expected = values;
        // For after = 5 this is 13 - 5 + 2 = 10, for after = 12 it is 13 - 12 + 2 = 3.
        expected.moveCount = 13 - after + transfer.PreambleCount();
        const SettingsBlock block = BuildSettingsBlock(expected);
        // The block, then 7 bytes for each packet, then one closing command. Asserted, because the
        // indexing below relies on the length.
        ASSERT_EQ(bytes.size(), block.size() + 7 * transfer.packets.size() + 1);
        EXPECT_TRUE(std::equal(block.begin(), block.end(), bytes.begin()));
        // The low byte of the count; 13, 10 and 3 fit into it whole.
        EXPECT_EQ(bytes[15], static_cast<std::uint8_t>(transfer.packets.size()));
        EXPECT_EQ(bytes.back(), CMD_WORK_END);
        const MovePacket& last = transfer.packets.back().planned.packet;
        // The last 8 bytes are the end packet's 7 and CMD_WORK_END.
        EXPECT_TRUE(std::equal(last.begin(), last.end(), bytes.end() - 8));
    }
}

} // namespace
