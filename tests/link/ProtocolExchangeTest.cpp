// The protocol against the emulator: the exact bytes the machine receives and
// what the PC makes of its replies.
#include "LinkTestSupport.h"
#include "link/LinkTiming.h"
#include "link/MachineProtocol.h"
#include "link/MachineStatus.h"
#include "link/MovePacket.h"
#include "link/PacketSending.h"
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
            link.port.m_rxQueue.Push(RPL_READY);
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
    uint8_t reply = 0;
    for (const Move& m : moves) {
        ASSERT_EQ(WaitForReadyByte(link.machine, reply), ReadyWaitResult::Ready);
        EXPECT_EQ(reply, RPL_NEXT_MOVE);
        ASSERT_TRUE(SendMovePacket(link.machine, m.dx, m.dy, m.type, m.speed, m.longMove));
    }
    link.machine.SendByte(CMD_WORK_END);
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

// Noise between the replies is dropped by the waits; the machine still gets
// every packet, in order, each right after its 27.
TEST(RunExchange, NoiseIsDroppedByTheReadyWait) {
    machinesim::Options options;
    options.noise = true;
    options.noiseSeed = 7;
    SimLink link(options);
    ASSERT_TRUE(link.connect()) << link.error;
    ASSERT_EQ(linktest::AwaitStatusReply(link.machine), RPL_READY);
    constexpr int PACKETS = 60;
    SendSettingsBlock(link.machine, SampleValues(PACKETS));
    uint8_t reply = 0;
    std::vector<uint8_t> expected;
    for (int i = 0; i < PACKETS; ++i) {
        const int type = i == PACKETS - 1 ? MOVE_END : MOVE_PLAIN;
        ASSERT_EQ(WaitForReadyByte(link.machine, reply), ReadyWaitResult::Ready) << i;
        ASSERT_TRUE(SendMovePacket(link.machine, i * 10, -i, type, 76, false));
        const MovePacket packet = *BuildMovePacket(i * 10, -i, type, 76, false);
        expected.insert(expected.end(), packet.begin(), packet.end());
    }
    ASSERT_TRUE(
        link.sim.waitFor([](const SimState& s) { return s.movePackets == PACKETS; }, 5000ms));
    const std::vector<uint8_t> received = link.sim.received();
    ASSERT_EQ(received.size(), 1 + 19 + expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), received.begin() + 20));
}

TEST(ReadyWait, GivesUpWhenTheCallerAsks) {
    machinesim::Options options;
    options.stopReadyAfter = 1;
    SimLink link(options);
    ASSERT_TRUE(link.connect()) << link.error;
    SendSettingsBlock(link.machine, SampleValues(5));
    uint8_t reply = 0;
    ASSERT_EQ(WaitForReadyByte(link.machine, reply), ReadyWaitResult::Ready);
    ASSERT_TRUE(SendMovePacket(link.machine, 100, 100, MOVE_PLAIN, 76, false));
    ASSERT_TRUE(link.sim.waitFor([](const SimState& s) { return s.movePackets == 1; }, 5000ms));

    // The operator gives up once the wait has asked twice (or after the
    // helper's time-out, which then fails the count below).
    std::atomic<bool> operatorGaveUp{false};
    std::atomic<int> checks{0};
    std::thread operatorSide([&] {
        linktest::WaitUntil([&] { return checks.load() >= 2; });
        operatorGaveUp = true;
    });
    const ReadyWaitResult result = WaitForReadyByte(link.machine, reply, [&] {
        ++checks;
        return operatorGaveUp.load();
    });
    operatorSide.join();
    EXPECT_EQ(result, ReadyWaitResult::Abandoned);
    EXPECT_NE(reply, RPL_NEXT_MOVE);
    EXPECT_GE(checks.load(), 2) << "asked repeatedly while waiting";
    EXPECT_EQ(link.sim.state().movePackets, 1);
}

// The settings block clears the receive queue before it begins, so a 27 left
// over from an earlier exchange does not release the first packet before the
// machine asks for it.
TEST(ReadyWait, AStaleReadyByteDoesNotReleaseTheFirstPacket) {
    machinesim::Options options;
    options.stopReadyAfter = 0; // the machine never asks
    SimLink link(options);
    ASSERT_TRUE(link.connect()) << link.error;
    link.port.m_rxQueue.Push(RPL_NEXT_MOVE);
    SendSettingsBlock(link.machine, SampleValues(5));
    EXPECT_EQ(link.port.m_rxQueue.Count(), 0);
    uint8_t reply = 0;
    int checks = 0;
    EXPECT_EQ(WaitForReadyByte(link.machine, reply, [&] { return ++checks > 3; }),
              ReadyWaitResult::Abandoned);
    EXPECT_TRUE(link.sim.waitFor([](const SimState& s) { return s.settingsBlocks == 1; }, 5000ms));
}

// After a run given up half-way the machine answers the next status query
// and takes a new run.
TEST(ReadyWait, AGivenUpRunCanBeStartedAgain) {
    machinesim::Options options;
    options.stopReadyAfter = 2;
    SimLink link(options);
    ASSERT_TRUE(link.connect()) << link.error;
    uint8_t reply = 0;
    for (int run = 1; run <= 2; ++run) {
        ASSERT_EQ(linktest::AwaitStatusReply(link.machine), RPL_READY) << "run " << run;
        SendSettingsBlock(link.machine, SampleValues(5));
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(WaitForReadyByte(link.machine, reply), ReadyWaitResult::Ready);
            ASSERT_TRUE(SendMovePacket(link.machine, 10, 10, MOVE_PLAIN, 76, false));
        }
        int checks = 0;
        EXPECT_EQ(WaitForReadyByte(link.machine, reply, [&] { return ++checks > 3; }),
                  ReadyWaitResult::Abandoned);
    }
    ASSERT_TRUE(link.sim.waitFor([](const SimState& s) { return s.movePackets == 4; }, 5000ms));
    const SimState state = link.sim.state();
    EXPECT_EQ(state.settingsBlocks, 2);
    EXPECT_EQ(state.statusQueries, 2);
}

TEST(ReadyWait, EndsWhenTheMachineHangsUp) {
    machinesim::Options options;
    options.hangUpAfter = 3;
    SimLink link(options);
    ASSERT_TRUE(link.connect()) << link.error;
    SendSettingsBlock(link.machine, SampleValues(10));
    uint8_t reply = 0;
    int sent = 0;
    ReadyWaitResult result = ReadyWaitResult::Ready;
    for (int i = 0; i < 10; ++i) {
        result = WaitForReadyByte(link.machine, reply);
        if (result != ReadyWaitResult::Ready) {
            break;
        }
        ASSERT_TRUE(SendMovePacket(link.machine, 50, 50, MOVE_PLAIN, 76, false));
        ++sent;
    }
    EXPECT_EQ(result, ReadyWaitResult::Disconnected);
    EXPECT_EQ(sent, 3);
    EXPECT_TRUE(link.port.HasHungUp());
    EXPECT_TRUE(linktest::WaitUntil([&] { return !link.port.IsReceiving(); }));
    EXPECT_TRUE(link.sim.state().hungUp);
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
