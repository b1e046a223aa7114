// A run cut off after K packets and then resumed after sequin K, against the
// emulator: the machine ends where the uninterrupted run leaves it, at the
// same unit, with every sequin dropped once; and the resumed transfer's
// bytes are those tessaro-cli packets --from K predicts.
#include "CliRunner.h"
#include "LinkTestSupport.h"
#include "StitchBuilders.h"
#include "link/MachineProtocol.h"
#include "link/RunSender.h"
#include "link/PacketSending.h"
#include "run/ResumedTransfer.h"
#include "run/RunSettings.h"
#include "run/RunSettingsBlock.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace std::chrono_literals;
using linktest::SimLink;
using machinesim::SimState;

namespace {

// Packets and not records: a colour change without movement is folded into the record after it and
// adds no packet of its own.
constexpr int MOVES = 48;

// 48 records after the origin: every fourth a colour change with movement,
// a colour change without movement folded in before some others (seventeen
// changes in all, so the units wrap after 10), a long move, moves in every
// direction.
CompiledBuilder ManyChanges() {
    CompiledBuilder design;
    design.Origin();
    for (int i = 0; i < MOVES; ++i) {
        // Neither delta ever comes out as zero; i = 7, for instance, gives (60, -90).
        const std::int32_t dx = (i % 3 == 0 ? -1 : 1) * (40 + 10 * (i % 5));
        const std::int32_t dy = (i % 2 == 0 ? 1 : -1) * (30 + 20 * (i % 4));
        // The order of these tests matters: i = 19 and 47 match both the % 4 and the % 7 rule and
        // go to the first. That leaves twelve changes with movement (3, 7 .. 47) and five folded
        // ones (5, 12, 26, 33, 40).
        if (i == 20)
            design.Move(1500, -200);
        else if (i % 4 == 3)
            design.ColorChange(dx, dy);
        else if (i % 7 == 5)
            design.ColorChange().Move(dx, dy);
        else
            design.Move(dx, dy);
    }
    design.End(30, 30);
    return design;
}

// EndOf fills this by position, so the order of the fields matters: x and y swapped would still
// compile.
struct MachineEnd {
    int unit = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::vector<machinesim::SequinDrop> drops;
};

class ResumeOnMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The run settings are process-wide and go into the settings block, so the plan and the
        // bytes sent both depend on starting from a fresh design's values.
        ResetRunSettings();
        ApplyFreshDesignSettings();
        WriteWholeFile(m_dir.File("d.dat"), ManyChanges().Data());
        DesignResult result;
        UniqueFd fd = OpenDesignPath(m_dir.File("d.dat"), O_RDONLY, result);
        ASSERT_TRUE(result.ok);
        RunSpeed speed;
        ASSERT_TRUE(PlanRun(fd.Get(), true, speed, m_full).ok);
        // The preview's count, which the full run's block carries.
        RunSpeed previewSpeed;
        DesignPass preview(fd.Get(), PassMode::Preview, false, previewSpeed);
        PassStep step;
        while (preview.Next(step))
            m_fullCount += step.kind == PassStep::Kind::Move;
    }
    void TearDown() override { ResetRunSettings(); }

    // The status query, the settings block and `packets` of the transfer
    // (all of them and 140 when negative), each after the machine's 27.
    void Send(SimLink& link, const ResumedTransfer& transfer, int packets = -1) {
        ASSERT_EQ(linktest::AwaitStatusReply(link.machine), RPL_READY);
        SettingsBlockValues values = SettingsBlockFromRunSettings(m_fullCount);
        values.moveCount = transfer.SettingsBlockCount(m_fullCount);
        const int packetsBefore = link.sim.state().movePackets;
        const int readyBefore = link.sim.state().readyBytesSent;
        ASSERT_TRUE(SendSettingsBlock(link.machine, values));
        if (packets < 0) {
            // The whole transfer goes out as a run sends it.
            RunSender sender(link.machine, transfer.Packets());
            ASSERT_TRUE(sender.Start());
            ASSERT_TRUE(sender.Join(5000ms));
            ASSERT_EQ(sender.Result(), RunSender::Outcome::Finished);
            ASSERT_TRUE(
                link.sim.waitFor([](const SimState& s) { return s.workEnds == 1; }, 5000ms));
            return;
        }
        // Cut off: each of `packets` after its 27; then the machine has taken
        // them and asks for the next one, which the PC leaves unanswered.
        for (int i = 0; i < packets; ++i) {
            ASSERT_TRUE(linktest::AwaitReply(link.machine, RPL_NEXT_MOVE));
            ASSERT_TRUE(SendPreparedPacket(
                link.machine, transfer.packets[static_cast<size_t>(i)].planned.packet));
        }
        ASSERT_TRUE(link.sim.waitFor(
            [&](const SimState& s) {
                return s.movePackets == packetsBefore + packets &&
                       s.readyBytesSent == readyBefore + packets + 1;
            },
            5000ms));
        ASSERT_TRUE(linktest::WaitUntil([&] { return link.machine.Queue().Count() > 0; }));
    }

    static MachineEnd EndOf(const SimLink& link) {
        // One copy of the state, so the four values belong to the same moment.
        const SimState s = link.sim.state();
        return {s.unit, s.positionX, s.positionY, s.drops};
    }

    TempDir m_dir;
    RunPlan m_full;
    std::int32_t m_fullCount = 0;
};

TEST_F(ResumeOnMachineTest, InterruptedThenResumedEndsAsTheWholeRun) {
    ASSERT_EQ(m_full.SequinCount(), MOVES);
    ResumedTransfer whole;
    ASSERT_TRUE(BuildResumedTransfer(m_full, 0, whole));

    machinesim::Options logged;
    logged.logPath = m_dir.File("machine.log");
    SimLink reference(logged);
    ASSERT_TRUE(reference.connect()) << reference.error;
    Send(reference, whole);
    const MachineEnd expected = EndOf(reference);
    int plain = 0, changes = 0;
    std::int32_t x = 0, y = 0;
    for (const PlannedPacket& p : m_full.packets) {
        x += p.step.delta.dx;
        y += p.step.delta.dy;
        plain += p.step.moveType == MOVE_PLAIN;
        changes += p.step.moveType == MOVE_COLOR_CHANGE;
    }
    ASSERT_EQ(changes, 17);
    EXPECT_EQ(expected.drops.size(), static_cast<size_t>(plain));
    EXPECT_EQ(expected.x, x);
    EXPECT_EQ(expected.y, y);
    EXPECT_EQ(expected.unit, 17 % 10 + 1);
    EXPECT_EQ(expected.unit, m_full.packets[MOVES - 1].step.unit);
    {
        // The emulator writes its log after it has published its state: it
        // is complete only once the emulator has stopped.
        reference.port.Close();
        reference.sim.stop();
        std::ifstream log(logged.logPath);
        std::string line, last;
        while (std::getline(log, line))
            if (line.find("end of transfer: ") != std::string::npos)
                last = line;
        EXPECT_NE(last.find("end of transfer: unit 8, frame at x " + std::to_string(x) + " y " +
                            std::to_string(y)),
                  std::string::npos)
            << last;
    }

    struct Case {
        int cutAfter;
        const char* what;
    };
    const Case cases[] = {
        {0, "cut off right after the settings block"},
        {2, "before the first colour change"},
        {3, "a colour change with movement at N + 1"},
        {4, "right after a colour change with movement"},
        {5, "a folded colour change at N + 1"},
        {21, "after the long move, several changes passed"},
        {MOVES, "every sequin sent, the end packet not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimLink link;
        ASSERT_TRUE(link.connect()) << link.error;
        Send(link, whole, c.cutAfter);
        const std::size_t receivedBefore = link.sim.received().size();

        ResumedTransfer resumed;
        ASSERT_TRUE(BuildResumedTransfer(m_full, c.cutAfter, resumed));
        Send(link, resumed);
        const MachineEnd end = EndOf(link);
        EXPECT_EQ(end.unit, expected.unit);
        EXPECT_EQ(end.x, expected.x);
        EXPECT_EQ(end.y, expected.y);
        EXPECT_EQ(end.drops, expected.drops) << "every sequin once, where and by whom it belongs";

        const std::vector<std::uint8_t> received = link.sim.received();
        ASSERT_GT(received.size(), receivedBefore);
        EXPECT_EQ(received[receivedBefore], CMD_STATUS_QUERY);
        const Bytes resumedBytes(received.begin() + static_cast<long>(receivedBefore) + 1,
                                 received.end());
        const CliRun cli = RunCli("packets " + Quote(m_dir.File("d.dat")) + " --from " +
                                  std::to_string(c.cutAfter));
        ASSERT_EQ(cli.status, 0) << cli.err;
        EXPECT_EQ(resumedBytes, cli.outBytes);
    }
}

} // namespace
