// The protocol against the emulator: the exact bytes the machine receives and
// what the PC makes of its replies.
#include "LinkTestSupport.h"
#include "link/LinkTiming.h"
#include "link/MachineProtocol.h"
#include "link/MachineStatus.h"
#include "link/MovePacket.h"
#include "link/PacketSending.h"
#include "link/RunSender.h"
#include "link/SettingsBlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using linktest::SimLink;
using machinesim::SimState;

namespace {

struct Move {
    int32_t dx, dy;
    int type;
    int32_t speed;
    bool longMove;
};

SettingsBlockValues SampleValues(int32_t moveCount) {
    SettingsBlockValues values;
    values.colorStop = 1;
    values.unitSize = {0, 1, 2, 5, 5, 5, 5, 5, 5, 5};
    values.tSensor = 1;
    values.moveCount = moveCount;
    return values;
}

// The query looks at the queue once, a fixed pause after it asked. On a
// loaded machine the emulator's thread may answer later than that, which the
// query rightly reports as no answer; so a machine that answers is asked
// again, a bounded number of times, until its answer has been seen.
constexpr int QUERY_ATTEMPTS = 20;

TEST(StatusQuery, ReturnsTheMachinesAnswerOrZero) {
    const std::pair<machinesim::StatusReply, uint8_t> cases[] = {
        {machinesim::StatusReply::Ready, RPL_READY},
        {machinesim::StatusReply::Mismatch, RPL_PROGRAM_MISMATCH},
        {machinesim::StatusReply::Silent, 0},
    };
    for (auto [reply, expected] : cases) {
        SCOPED_TRACE(static_cast<int>(expected));
        machinesim::Options options;
        options.status = reply;
        SimLink link(options);
        ASSERT_TRUE(link.connect()) << link.error;
        uint8_t answer = 0;
        int queries = 0;
        do {
            // A stale byte from an earlier exchange must not count as the answer.
            link.machine.Queue().Push(RPL_READY);
            answer = QueryMachineStatus(link.machine);
            ++queries;
        } while (expected != 0 && answer != expected && queries < QUERY_ATTEMPTS);
        EXPECT_EQ(answer, expected);
        ASSERT_TRUE(link.sim.waitFor([&](const SimState& s) { return s.statusQueries == queries; },
                                     5000ms));
        EXPECT_EQ(link.sim.received(), std::vector<uint8_t>(queries, CMD_STATUS_QUERY));
    }
}

TEST(StatusQuery, ClosedPortAnswersZero) {
    CommPort closedPort;
    CMachinePort machine(closedPort);
    EXPECT_EQ(QueryMachineStatus(machine, 1ms), 0);
}

TEST(MovePacketExchange, AMoveThePacketCannotCarrySendsNothing) {
    SimLink link;
    ASSERT_TRUE(link.connect()) << link.error;
    EXPECT_FALSE(SendMovePacket(link.machine, 70000, 0, MOVE_PLAIN, 0, true));
    EXPECT_FALSE(SendMovePacket(link.machine, 0, -65536, MOVE_PLAIN, 0, true));
    link.machine.SendByte(CMD_WORK_END);
    ASSERT_TRUE(link.sim.waitFor([](const SimState& s) { return s.workEnds == 1; }, 5000ms));
    EXPECT_EQ(link.sim.received(), std::vector<uint8_t>{CMD_WORK_END});
}

// A whole run: status query, settings block, each packet after its 27, 140.
TEST(RunExchange, MachineReceivesTheExactBytes) {
    SimLink link;
    ASSERT_TRUE(link.connect()) << link.error;
    const Move moves[] = {{-1500, 200, MOVE_PLAIN, 76, false},
                          {0, 500, MOVE_COLOR_CHANGE, 76, false},
                          {300, -1200, MOVE_END, 48, true}};
    ASSERT_EQ(linktest::AwaitStatusReply(link.machine), RPL_READY);
    const auto blockStarted = std::chrono::steady_clock::now();
    SendSettingsBlock(link.machine, SampleValues(300));
    std::vector<MovePacket> packets;
    for (const Move& m : moves)
        packets.push_back(*BuildMovePacket(m.dx, m.dy, m.type, m.speed, m.longMove));
    RunSender sender(link.machine, std::move(packets));
    ASSERT_TRUE(sender.Start());
    ASSERT_TRUE(sender.Join(5000ms));
    EXPECT_EQ(sender.Result(), RunSender::Outcome::Finished);
    EXPECT_EQ(sender.Sent(), 3);
    EXPECT_EQ(sender.LastReply(), RPL_NEXT_MOVE);
    ASSERT_TRUE(link.sim.waitFor([](const SimState& s) { return s.workEnds == 1; }, 5000ms));

    const std::vector<uint8_t> expected = {
        33, // status query
        120, 1,    0,    1,    2,    5,    5,    5,   5,   5,
        5,   5,    1,    0,    0,    0x2C, 0x01, 100, 130, // settings
        233, 0xDC, 0x05, 0xC8, 0x00, 0x40, 76,             // moves
        233, 0x00, 0x00, 0xF4, 0x01, 0x50, 76,             //
        233, 0x2C, 0x01, 0xB0, 0x04, 0xB8, 54,             //
        140};
    EXPECT_EQ(link.sim.received(), expected);
    const SimState state = link.sim.state();
    EXPECT_EQ(state.settingsBlocks, 1);
    EXPECT_EQ(state.movePackets, 3);
    EXPECT_EQ(state.readyBytesSent, 3) << "no 27 after the end packet";
    EXPECT_FALSE(state.inRun);

    // The timed pauses of the settings block: before 120, after 120, after
    // 100 and after 130. A byte is read at the far end no sooner than it was
    // sent, so each one arrives at least as many pauses after the call began
    // as come before it, however late the emulator gets to read it (the gaps
    // between arrivals shrink when a loaded machine reads one byte late).
    std::vector<std::chrono::steady_clock::time_point> arrived;
    for (const machinesim::ByteRecord& record : state.bytes) {
        if (record.direction == machinesim::ByteRecord::Direction::Received) {
            arrived.push_back(record.time);
        }
    }
    ASSERT_EQ(arrived.size(), expected.size());
    const std::pair<size_t, int> pausesBefore[] = {
        {1, 1},  // 120
        {2, 2},  // the first value byte
        {18, 2}, // 100
        {19, 3}, // 130
        {20, 4}, // the first move packet
    };
    for (auto [index, pauses] : pausesBefore) {
        EXPECT_GE(arrived[index] - blockStarted, pauses * SETTINGS_BLOCK_PAUSE) << "byte " << index;
    }
}

// The packets of a run of `count` moves, the last one the end packet.
std::vector<MovePacket> RunPackets(int count) {
    std::vector<MovePacket> packets;
    for (int i = 0; i < count; ++i) {
        const int type = i == count - 1 ? MOVE_END : MOVE_PLAIN;
        packets.push_back(*BuildMovePacket(i * 10, -i, type, 76, false));
    }
    return packets;
}

// Noise between the replies is dropped by the run's sender; the machine
// still gets every packet, in order, each right after its 27, and then 140.
TEST(RunExchange, NoiseIsDroppedByTheRunsSender) {
    machinesim::Options options;
    options.noise = true;
    options.noiseSeed = 7;
    SimLink link(options);
    ASSERT_TRUE(link.connect()) << link.error;
    ASSERT_EQ(linktest::AwaitStatusReply(link.machine), RPL_READY);
    constexpr int PACKETS = 60;
    SendSettingsBlock(link.machine, SampleValues(PACKETS));
    const std::vector<MovePacket> packets = RunPackets(PACKETS);
    RunSender sender(link.machine, packets);
    ASSERT_TRUE(sender.Start());
    ASSERT_TRUE(sender.Join(5000ms));
    EXPECT_EQ(sender.Result(), RunSender::Outcome::Finished);
    ASSERT_TRUE(link.sim.waitFor([](const SimState& s) { return s.workEnds == 1; }, 5000ms));
    std::vector<uint8_t> expected;
    for (const MovePacket& packet : packets)
        expected.insert(expected.end(), packet.begin(), packet.end());
    expected.push_back(CMD_WORK_END);
    const std::vector<uint8_t> received = link.sim.received();
    ASSERT_EQ(received.size(), 1 + 19 + expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), received.begin() + 20));
    const SimState state = link.sim.state();
    EXPECT_EQ(state.readyBytesSent, PACKETS);
    EXPECT_GT(state.sent.size(), static_cast<size_t>(1 + PACKETS)) << "the machine sent noise";
}

// A machine that stops asking leaves the run waiting until the operator
// aborts; the abort sends nothing more (no packet, no 140), and after it the
// machine answers the next status query and takes a new run.
TEST(RunExchange, AnAbortedWaitSendsNothingMoreAndTheNextRunGoesOut) {
    machinesim::Options options;
    options.stopReadyAfter = 2;
    SimLink link(options);
    ASSERT_TRUE(link.connect()) << link.error;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(linktest::AwaitStatusReply(link.machine), RPL_READY);
        ASSERT_TRUE(SendSettingsBlock(link.machine, SampleValues(5)));
        RunSender sender(link.machine, RunPackets(5));
        ASSERT_TRUE(sender.Start());
        ASSERT_TRUE(
            link.sim.waitFor([&](const SimState& s) { return s.movePackets == 2 * run; }, 5000ms));
        ASSERT_TRUE(linktest::WaitUntil([&] { return sender.WaitingForMachine(); }));
        EXPECT_FALSE(sender.Done());
        sender.Abort();
        ASSERT_TRUE(sender.Join(5000ms));
        EXPECT_EQ(sender.Result(), RunSender::Outcome::Aborted);
        EXPECT_EQ(sender.Sent(), 2);
    }
    // Nothing went out between an abort and the next status query.
    using Kind = machinesim::Event::Kind;
    const std::vector<Kind> oneRun = {Kind::StatusQuery, Kind::SettingsBlock, Kind::MovePacket,
                                      Kind::MovePacket};
    std::vector<Kind> expected = oneRun;
    expected.insert(expected.end(), oneRun.begin(), oneRun.end());
    std::vector<Kind> seen;
    for (const machinesim::Event& event : link.sim.state().events)
        seen.push_back(event.kind);
    EXPECT_EQ(seen, expected);
}

TEST(RunExchange, AHangUpEndsTheRunAsLineLost) {
    machinesim::Options options;
    options.hangUpAfter = 3;
    SimLink link(options);
    ASSERT_TRUE(link.connect()) << link.error;
    ASSERT_TRUE(SendSettingsBlock(link.machine, SampleValues(10)));
    RunSender sender(link.machine, RunPackets(10));
    ASSERT_TRUE(sender.Start());
    ASSERT_TRUE(sender.Join(5000ms));
    EXPECT_EQ(sender.Result(), RunSender::Outcome::LineLost);
    EXPECT_EQ(sender.Sent(), 3);
    EXPECT_TRUE(link.port.HasHungUp());
    EXPECT_FALSE(link.port.IsReceiving());
    EXPECT_TRUE(link.sim.state().hungUp);
    EXPECT_EQ(link.sim.state().movePackets, 3);
}

// The machine hangs up while packets are going out, without waiting for its
// 27s: the packet that meets the hang-up reports that it was not sent, and
// nothing is sent after it.
TEST(MovePacketExchange, AHangUpWhilePacketsGoOutFailsThePacket) {
    machinesim::Options options;
    options.hangUpAfter = 2;
    options.flatOut = true;
    SimLink link(options);
    ASSERT_TRUE(link.connect()) << link.error;
    ASSERT_TRUE(SendSettingsBlock(link.machine, SampleValues(1000)));
    int sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (SendMovePacket(link.machine, 20, 30, MOVE_PLAIN, 76, false)) {
        ++sent;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the hang-up was never noticed";
    }
    EXPECT_GE(sent, 2);
    EXPECT_TRUE(link.sim.state().hungUp);
    EXPECT_TRUE(linktest::WaitUntil([&] { return link.port.HasHungUp(); }));
    EXPECT_FALSE(link.machine.IsConnected());
    EXPECT_EQ(link.machine.SendByte(CMD_WORK_END), 0);
    EXPECT_FALSE(SendMovePacket(link.machine, 20, 30, MOVE_END, 76, false));
    EXPECT_FALSE(SendSettingsBlock(link.machine, SampleValues(1)));
}

} // namespace
