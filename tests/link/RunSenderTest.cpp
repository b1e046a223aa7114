// The run's sender as the port's responder, on a real pseudo-terminal whose
// far end the test plays: what it answers, when it stops, and what it gets
// from the receive queue when it is installed.
#include "PtyMachineTest.h"
#include "link/MachineProtocol.h"
#include "link/PacketSending.h"
#include "link/RunSender.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace std::chrono_literals;
using linktest::WaitUntil;

namespace {

// Three packets that differ in every byte but the first; the last is the end
// packet. The sender sends what it is given, so plain bytes will do.
const std::vector<MovePacket> PACKETS = {
    MovePacket{CMD_MOVE, 1, 2, 3, 4, 0x80, 76},
    MovePacket{CMD_MOVE, 5, 6, 7, 8, 0x40, 69},
    MovePacket{CMD_MOVE, 9, 10, 11, 12, 0x30, 62},
};

class RunSenderTest : public linktest::PtyMachineTest {
protected:
    // Nothing the PC sent is waiting at the far end. Only meaningful after
    // an event that proves the receive thread has handled every byte
    // before it (see SettledAfter).
    bool MachineHasNothingToRead() {
        struct pollfd p {
            m_pty.master, POLLIN, 0
        };
        return poll(&p, 1, 0) == 0;
    }
    // Sends `marker` (not 27) and waits until the sender has taken it, so
    // every byte before it has been handled too.
    bool SettledAfter(RunSender& sender, uint8_t marker) {
        MachineSends({marker});
        return WaitUntil([&] { return sender.LastReply() == marker; });
    }
    static std::vector<uint8_t> Bytes(const MovePacket& packet) {
        return {packet.begin(), packet.end()};
    }
};

TEST_F(RunSenderTest, AnswersTheReadyByteAndNoOther) {
    RunSender sender(m_machine, PACKETS);
    ASSERT_TRUE(sender.Start());
    std::vector<uint8_t> noise;
    for (int b = 0; b < 256; ++b) {
        if (b != RPL_NEXT_MOVE)
            noise.push_back(static_cast<uint8_t>(b));
    }
    MachineSends(noise);
    ASSERT_TRUE(WaitUntil([&] { return sender.LastReply() == 255; }));
    EXPECT_EQ(sender.Sent(), 0);
    EXPECT_TRUE(MachineHasNothingToRead());
    EXPECT_TRUE(sender.WaitingForMachine());

    MachineSends({RPL_NEXT_MOVE});
    EXPECT_EQ(MachineReads(7), Bytes(PACKETS[0]));
    ASSERT_TRUE(SettledAfter(sender, RPL_READY));
    EXPECT_EQ(sender.Sent(), 1);
    EXPECT_TRUE(MachineHasNothingToRead());
    EXPECT_FALSE(sender.Done());
}

TEST_F(RunSenderTest, EndsWithWorkEndAfterTheLastPacketAndThenLetsGo) {
    RunSender sender(m_machine, PACKETS);
    ASSERT_TRUE(sender.Start());
    for (const MovePacket& packet : PACKETS) {
        MachineSends({RPL_NEXT_MOVE});
        EXPECT_EQ(MachineReads(7), Bytes(packet));
    }
    EXPECT_EQ(MachineReads(1), std::vector<uint8_t>{CMD_WORK_END});
    ASSERT_TRUE(sender.Join(5000ms));
    EXPECT_TRUE(sender.Done());
    EXPECT_EQ(sender.Result(), RunSender::Outcome::Finished);
    EXPECT_EQ(sender.Sent(), 3);

    // The port has let go: a 27 now lands in the queue, unanswered.
    MachineSends({RPL_NEXT_MOVE});
    ASSERT_TRUE(WaitUntil([&] { return m_port.Queue().Count() == 1; }));
    EXPECT_TRUE(MachineHasNothingToRead());
}

// A ring of two takes two packets and refuses the third: the machine gets
// the first two as they were handed over, and the third once room is made.
TEST_F(RunSenderTest, AFullRingRefusesAPacketAndKeepsThoseItHolds) {
    RunSender sender(m_machine, static_cast<std::int64_t>(PACKETS.size()), 2);
    EXPECT_EQ(sender.Room(), 2u);
    ASSERT_TRUE(sender.Prepare(PACKETS[0]));
    ASSERT_TRUE(sender.Prepare(PACKETS[1]));
    EXPECT_EQ(sender.Room(), 0u);
    EXPECT_FALSE(sender.Prepare(PACKETS[2]));
    EXPECT_EQ(sender.Room(), 0u);
    ASSERT_TRUE(sender.Start());
    MachineSends({RPL_NEXT_MOVE});
    EXPECT_EQ(MachineReads(7), Bytes(PACKETS[0]));
    ASSERT_TRUE(WaitUntil([&] { return sender.Room() == 1; }));
    ASSERT_TRUE(sender.Prepare(PACKETS[2]));
    for (std::size_t i = 1; i < PACKETS.size(); ++i) {
        MachineSends({RPL_NEXT_MOVE});
        EXPECT_EQ(MachineReads(7), Bytes(PACKETS[i]));
    }
    EXPECT_EQ(MachineReads(1), std::vector<uint8_t>{CMD_WORK_END});
    ASSERT_TRUE(sender.Join(5000ms));
    EXPECT_EQ(sender.Result(), RunSender::Outcome::Finished);
}

TEST_F(RunSenderTest, AbortEndsTheWaitWithNothingMoreSent) {
    RunSender sender(m_machine, PACKETS);
    ASSERT_TRUE(sender.Start());
    MachineSends({RPL_NEXT_MOVE});
    ASSERT_EQ(MachineReads(7), Bytes(PACKETS[0]));
    sender.Abort();
    ASSERT_TRUE(sender.Join(5000ms));
    EXPECT_EQ(sender.Result(), RunSender::Outcome::Aborted);
    EXPECT_EQ(sender.Sent(), 1);
    EXPECT_FALSE(sender.WaitingForMachine());

    MachineSends({RPL_NEXT_MOVE});
    ASSERT_TRUE(WaitUntil([&] { return m_port.Queue().Count() == 1; }));
    EXPECT_TRUE(MachineHasNothingToRead()) << "no packet and no 140 after the abort";
}

TEST_F(RunSenderTest, AHangUpEndsTheRunAsLineLost) {
    RunSender sender(m_machine, PACKETS);
    ASSERT_TRUE(sender.Start());
    MachineSends({RPL_NEXT_MOVE});
    ASSERT_EQ(MachineReads(7), Bytes(PACKETS[0]));
    close(m_pty.master);
    m_pty.master = -1;
    ASSERT_TRUE(sender.Join(5000ms));
    EXPECT_EQ(sender.Result(), RunSender::Outcome::LineLost);
    EXPECT_EQ(sender.Sent(), 1);
    EXPECT_TRUE(m_port.HasHungUp());

    // No receive thread: a new run is refused at once.
    RunSender next(m_machine, PACKETS);
    EXPECT_FALSE(next.Start());
    EXPECT_TRUE(next.Done());
    EXPECT_EQ(next.Result(), RunSender::Outcome::LineLost);
}

// What the queue held when the sender was installed reaches it first, in
// order: a 27 there is answered. The settings block clears the queue, so a
// 27 left over from before the block cannot release the first packet.
TEST_F(RunSenderTest, GetsTheQueuedBytesFirstAndTheSettingsBlockClearsThem) {
    MachineSends({0x55, RPL_NEXT_MOVE, 0x66});
    ASSERT_TRUE(WaitUntil([&] { return m_port.Queue().Count() == 3; }));
    {
        RunSender sender(m_machine, PACKETS);
        ASSERT_TRUE(sender.Start());
        EXPECT_EQ(MachineReads(7), Bytes(PACKETS[0]));
        ASSERT_TRUE(WaitUntil([&] { return sender.LastReply() == 0x66; }));
        EXPECT_EQ(m_port.Queue().Count(), 0);
        ASSERT_TRUE(SettledAfter(sender, 0x77));
        EXPECT_EQ(sender.Sent(), 1);
        sender.Abort();
        ASSERT_TRUE(sender.Join(5000ms));
    }

    MachineSends({RPL_NEXT_MOVE});
    ASSERT_TRUE(WaitUntil([&] { return m_port.Queue().Count() == 1; }));
    ASSERT_TRUE(SendSettingsBlock(m_machine, SettingsBlockValues{}));
    EXPECT_EQ(MachineReads(19).size(), 19u);
    RunSender sender(m_machine, PACKETS);
    ASSERT_TRUE(sender.Start());
    ASSERT_TRUE(SettledAfter(sender, 0x55));
    EXPECT_EQ(sender.Sent(), 0);
    EXPECT_TRUE(MachineHasNothingToRead());
}

TEST_F(RunSenderTest, OneRunAtATime) {
    RunSender first(m_machine, PACKETS);
    ASSERT_TRUE(first.Start());
    RunSender second(m_machine, PACKETS);
    EXPECT_FALSE(second.Start());
    EXPECT_TRUE(second.Done());
    EXPECT_EQ(second.Result(), RunSender::Outcome::LineLost);
    EXPECT_FALSE(first.Done()) << "the refused run leaves the installed one alone";
    MachineSends({RPL_NEXT_MOVE});
    EXPECT_EQ(MachineReads(7), Bytes(PACKETS[0]));
}

// A receive thread stuck in a write (a line that takes no bytes) does not
// let go in time: Join gives up with a sound result, the sender can go, and
// the port takes a new run once the write has given up.
TEST_F(RunSenderTest, JoinGivesUpAtItsDeadlineAndThePortRecovers) {
    // Fill the line: the far end reads nothing, and the write gives up.
    std::vector<uint8_t> flood(1 << 20, 0x11);
    const int32_t written = m_port.Write(flood.data(), static_cast<int32_t>(flood.size()));
    ASSERT_LT(written, static_cast<int32_t>(flood.size()));
    {
        RunSender sender(m_machine, PACKETS);
        ASSERT_TRUE(sender.Start());
        MachineSends({RPL_NEXT_MOVE});
        ASSERT_TRUE(WaitUntil([&] { return sender.LastReply() == RPL_NEXT_MOVE; }));
        sender.Abort();
        EXPECT_FALSE(sender.Join(50ms));
        EXPECT_TRUE(sender.Done());
        EXPECT_EQ(sender.Result(), RunSender::Outcome::LineLost);
        EXPECT_EQ(sender.Sent(), 0);
        EXPECT_FALSE(sender.WaitingForMachine());
    } // gone while the receive thread is still inside it

    // Once the stuck write has given up, the port lets go of what was left
    // of the sender and takes the next run.
    std::unique_ptr<RunSender> next;
    ASSERT_TRUE(WaitUntil([&] {
        next = std::make_unique<RunSender>(m_machine, PACKETS);
        return next->Start();
    }));
    EXPECT_EQ(MachineReads(static_cast<size_t>(written)),
              std::vector<uint8_t>(static_cast<size_t>(written), 0x11))
        << "nothing of the stuck packet went out";
    MachineSends({RPL_NEXT_MOVE});
    EXPECT_EQ(MachineReads(7), Bytes(PACKETS[0]));
}

} // namespace
