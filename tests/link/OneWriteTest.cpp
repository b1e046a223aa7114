// How the bytes are handed to the line: every run of bytes that goes out
// without a pause between them is one write, so that a busy processor wakes
// and preempts the sender once per packet instead of after every byte. The
// far end of a real pseudo-terminal checks the bytes themselves.
#include "PtyMachineTest.h"
#include "link/MachineProtocol.h"
#include "link/PacketSending.h"
#include "link/RunSender.h"
#include "link/SettingsBlock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

class OneWriteTest : public linktest::PtyMachineTest {
protected:
    uint64_t Writes() const { return m_port.DeviceWriteCalls(); }
};

TEST_F(OneWriteTest, AMovePacketIsOneWrite) {
    const uint64_t before = Writes();
    // dx -3 and dy 300 as the packet codes them: sign bits in the flags byte,
    // magnitudes low byte first.
    ASSERT_TRUE(SendMovePacket(m_machine, -3, 300, MOVE_PLAIN, 76, false));
    EXPECT_EQ(Writes() - before, 1u);
    const std::vector<uint8_t> expected = {CMD_MOVE, 3, 0, 0x2C, 0x01, MP_Y_POSITIVE, 76};
    EXPECT_EQ(MachineReads(7), expected);
}

TEST_F(OneWriteTest, TheSettingsBlockIsOneWriteBetweenEachPause) {
    SettingsBlockValues values;
    values.colorStop = 2;
    values.unitSize = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    values.tSensor = 1;
    values.moveCount = 0x1234;
    const uint64_t before = Writes();
    ASSERT_TRUE(SendSettingsBlock(m_machine, values));
    // 130 | pause | sixteen values and 131 | pause | 132.
    EXPECT_EQ(Writes() - before, 3u);
    // Begin, colour stop, the ten unit sizes, T sensor, offset, spare, the
    // count low byte first, end, transfer start.
    std::vector<uint8_t> expected = {CMD_SETTINGS_BEGIN, 2};
    for (uint8_t size = 1; size <= 10; ++size)
        expected.push_back(size);
    for (uint8_t b : {1, 0, 0, 0x34, 0x12})
        expected.push_back(b);
    expected.push_back(CMD_SETTINGS_END);
    expected.push_back(CMD_TRANSFER_START);
    EXPECT_EQ(MachineReads(expected.size()), expected);
}

TEST_F(OneWriteTest, EachAnswerOfARunIsOneWrite) {
    const std::vector<MovePacket> packets = {
        MovePacket{CMD_MOVE, 1, 2, 3, 4, 0x80, 76},
        MovePacket{CMD_MOVE, 5, 6, 7, 8, 0x30, 62},
    };
    RunSender sender(m_machine, packets);
    ASSERT_TRUE(sender.Start());
    const uint64_t before = Writes();
    ASSERT_TRUE(m_pty.writeAll(&RPL_NEXT_MOVE, 1));
    EXPECT_EQ(MachineReads(7), std::vector<uint8_t>(packets[0].begin(), packets[0].end()));
    // The next write waits for the next 27.
    EXPECT_EQ(Writes() - before, 1u);
    ASSERT_TRUE(m_pty.writeAll(&RPL_NEXT_MOVE, 1));
    std::vector<uint8_t> last(packets[1].begin(), packets[1].end());
    last.push_back(CMD_WORK_END);
    EXPECT_EQ(MachineReads(8), last);
    ASSERT_TRUE(sender.Join(5000ms));
    // The last packet, then CMD_WORK_END on its own.
    EXPECT_EQ(Writes() - before, 3u);
    EXPECT_EQ(sender.Result(), RunSender::Outcome::Finished);
}

TEST(OneWrite, AClosedPortTakesNothing) {
    CommPort closedPort;
    CMachinePort machine(closedPort);
    const MovePacket packet{CMD_MOVE, 1, 2, 3, 4, 0x80, 76};
    EXPECT_EQ(machine.SendBytes(packet.data(), 7), 0);
    EXPECT_FALSE(SendPreparedPacket(machine, packet));
    EXPECT_EQ(closedPort.DeviceWriteCalls(), 0u);
}

} // namespace
