// The serial channel over real pseudo-terminals.
#include "link/CommFailureReporter.h"
#include "LinkTestSupport.h"
#include "link/LinkTiming.h"
#include "link/MachineProtocol.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using linktest::PtyPair;
using linktest::SimLink;
using linktest::WaitUntil;

namespace {

// Opens `port` on the slave of `pty` the way the view does, with "COM1".
bool OpenOn(CommPort& port, const std::string& device) {
    setenv("TESSARO_PORT", device.c_str(), 1);
    CMachinePort machine(port);
    return machine.OpenMachinePort();
}

// Collects the reports of the serial channel for one test.
struct ReportRecorder {
    ReportRecorder() {
        SetCommFailureReporter([this](const std::string& text) {
            std::lock_guard<std::mutex> lock(mutex);
            texts.push_back(text);
        });
    }
    ~ReportRecorder() { SetCommFailureReporter({}); }
    std::vector<std::string> Texts() {
        std::lock_guard<std::mutex> lock(mutex);
        return texts;
    }
    std::mutex mutex;
    std::vector<std::string> texts;
};

// 1 when the device is taken exclusively (a second open by anyone but root
// fails; root's succeeds and sees the flag), 0 when not, -1 when unknown.
int ExclusiveState(const std::string& device) {
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return errno == EBUSY ? 1 : -1;
    }
    int exclusive = -1;
    ioctl(fd, TIOCGEXCL, &exclusive);
    close(fd);
    return exclusive;
}

TEST(CommPort, OpensWithTheMachineLineSettings) {
    SimLink link;
    ASSERT_TRUE(link.connect()) << link.error;
    EXPECT_EQ(link.machine.m_strPortName, "COM1");
    EXPECT_EQ(link.machine.m_nBaudRate, 76800);
    EXPECT_EQ(link.machine.m_nStopBits, platform::StopBits::Two);
    const machinesim::LineSettings line = link.sim.lineSettings();
    EXPECT_TRUE(line.valid);
    EXPECT_EQ(line.baudRate, 76800u);
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_EQ(line.parity, 'N');
    EXPECT_EQ(line.stopBits, 2);
    EXPECT_TRUE(line.raw);
    EXPECT_FALSE(line.softwareFlowControl) << "XOFF is 19, the ready reply";
    EXPECT_TRUE(line.isMachineLine()) << line.describe();

    EXPECT_EQ(ExclusiveState(link.sim.slavePath()), 1);
}

// The exclusive use ends with the open that took it, also on a
// pseudo-terminal whose master stays open; otherwise the next open (the
// port reset) is refused to every user but root.
TEST(CommPort, ExclusiveUseEndsWithTheOpen) {
    PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    auto exclusiveNow = [&] { return ExclusiveState(pty.slavePath); };
    std::string error;
    {
        platform::SerialDevice device;
        // Refused after the device was taken: 9 data bits do not exist.
        EXPECT_FALSE(device.open(
            pty.slavePath, {76800, 9, platform::StopBits::Two, platform::Parity::None}, error));
    }
    EXPECT_EQ(exclusiveNow(), 0) << "after a refused open";

    CommPort port;
    OpenOn(port, pty.slavePath);
    ASSERT_TRUE(port.IsConnected()) << port.LastError();
    EXPECT_EQ(exclusiveNow(), 1) << "while open";
    port.Close();
    EXPECT_EQ(exclusiveNow(), 0) << "after the close";
}

TEST(CommPort, BurstArrivesInOrderAndNothingMore) {
    PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    CommPort port;
    OpenOn(port, pty.slavePath);
    ASSERT_TRUE(port.IsConnected());
    const uint8_t abc[] = {'A', 'B', 'C'};
    ASSERT_TRUE(pty.writeAll(abc, 3));
    ASSERT_TRUE(WaitUntil([&] { return port.Queue().Count() == 3; }));
    uint8_t b = 0;
    for (uint8_t expected : abc) {
        ASSERT_TRUE(port.Queue().Pop(b));
        EXPECT_EQ(b, expected);
    }
    EXPECT_FALSE(port.Queue().Pop(b));

    std::vector<uint8_t> burst(4000);
    for (size_t i = 0; i < burst.size(); ++i) {
        burst[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    ASSERT_TRUE(pty.writeAll(burst.data(), burst.size()));
    ASSERT_TRUE(WaitUntil([&] { return port.Queue().Count() == 4000; }));
    for (size_t i = 0; i < burst.size(); ++i) {
        ASSERT_TRUE(port.Queue().Pop(b));
        ASSERT_EQ(b, burst[i]) << "byte " << i;
    }
    port.Close();
}

// More than the pseudo-terminal buffers: the write waits for room and hands
// over every byte, in order, instead of dropping the rest.
TEST(CommPort, WriteCompletesWhenTheDeviceIsFull) {
    PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    CommPort port;
    OpenOn(port, pty.slavePath);
    ASSERT_TRUE(port.IsConnected());
    std::vector<uint8_t> data(200000);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i % 251);
    }
    std::vector<uint8_t> got;
    std::thread reader([&] {
        // Start late, so that the writer finds the device full.
        std::this_thread::sleep_for(50ms);
        uint8_t buffer[4096];
        while (got.size() < data.size()) {
            struct pollfd p {
                pty.master, POLLIN, 0
            };
            if (poll(&p, 1, 2000) <= 0) {
                break;
            }
            ssize_t n = read(pty.master, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            got.insert(got.end(), buffer, buffer + n);
        }
    });
    EXPECT_EQ(port.Write(data.data(), static_cast<int32_t>(data.size())),
              static_cast<int32_t>(data.size()));
    reader.join();
    EXPECT_TRUE(got == data);
    port.Close();
}

// The open's result and its reason reach the caller: a missing device at the
// open, a file that is no terminal at the settings step.
TEST(CommPort, FailedOpensReportWhyAndLeaveThePortClosed) {
    ReportRecorder reports;
    const std::pair<const char*, const char*> cases[] = {
        {"/nonexistent/ttyS0", "does not exist"},
        {"/dev/null", "not a serial line"},
    };
    for (auto [device, reason] : cases) {
        CommPort port;
        setenv("TESSARO_PORT", device, 1);
        CMachinePort machine(port);
        EXPECT_FALSE(machine.OpenMachinePort()) << device;
        EXPECT_FALSE(port.IsConnected()) << device;
        EXPECT_FALSE(port.IsReceiving()) << device;
        EXPECT_NE(machine.LastOpenError().find(device), std::string::npos)
            << machine.LastOpenError();
        EXPECT_NE(machine.LastOpenError().find(reason), std::string::npos)
            << machine.LastOpenError();
        uint8_t b = 1;
        EXPECT_EQ(port.Write(&b, 1), 0);
    }
    EXPECT_TRUE(linktest::ReceiveThreadsSettleAt(0));
    EXPECT_TRUE(reports.Texts().empty());

    PtyPair pty;
    CommPort port;
    CMachinePort machine(port);
    setenv("TESSARO_PORT", pty.slavePath.c_str(), 1);
    EXPECT_TRUE(machine.OpenMachinePort());
    EXPECT_TRUE(machine.LastOpenError().empty());
    EXPECT_TRUE(machine.OpenMachinePort()) << "already connected";
    port.Close();
}

// Bytes the full queue cannot take are counted, and each run of them is
// reported once, however many bytes it has.
TEST(CommPort, BytesLostToAFullQueueAreCountedAndReportedOncePerRun) {
    ReportRecorder reports;
    PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    CommPort port;
    ASSERT_TRUE(OpenOn(port, pty.slavePath)) << port.LastError();
    const std::vector<uint8_t> flood(RxQueue::CAPACITY + 300, 0x55);
    ASSERT_TRUE(pty.writeAll(flood.data(), flood.size()));
    ASSERT_TRUE(WaitUntil([&] { return port.LostBytes() == 300; })) << port.LostBytes();
    EXPECT_EQ(port.Queue().Count(), RxQueue::CAPACITY);
    ASSERT_TRUE(WaitUntil([&] { return reports.Texts().size() == 1; }));
    EXPECT_NE(reports.Texts()[0].find(pty.slavePath), std::string::npos) << reports.Texts()[0];

    // Room for one byte: the next byte is queued, which ends the run; the
    // bytes after it start a second one.
    uint8_t b = 0;
    ASSERT_TRUE(port.Queue().Pop(b));
    const uint8_t more[] = {1, 2, 3, 4, 5};
    ASSERT_TRUE(pty.writeAll(more, sizeof more));
    ASSERT_TRUE(WaitUntil([&] { return port.LostBytes() == 304; })) << port.LostBytes();
    EXPECT_EQ(port.Queue().Count(), RxQueue::CAPACITY);
    ASSERT_TRUE(WaitUntil([&] { return reports.Texts().size() == 2; }));

    // A new open starts counting again.
    port.Close();
    ASSERT_TRUE(OpenOn(port, pty.slavePath));
    EXPECT_EQ(port.LostBytes(), 0u);
    port.Close();
    EXPECT_EQ(reports.Texts().size(), 2u);
}

// A write to a line whose far end has gone fails and says so, whether or
// not the receive thread has noticed the hang-up yet.
TEST(CommPort, AWriteToAHungUpLineWritesNothing) {
    PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    platform::SerialDevice device;
    std::string error;
    ASSERT_TRUE(device.open(pty.slavePath, linktest::MACHINE_LINE, error)) << error;
    const uint8_t bytes[] = {CMD_MOVE, 1, 2, 3};
    EXPECT_EQ(device.write(bytes, sizeof bytes), sizeof bytes);
    close(pty.master);
    pty.master = -1;
    EXPECT_EQ(device.write(bytes, sizeof bytes), 0u);
}

TEST(CommPort, SendByteWhileClosedSendsNothing) {
    SimLink link;
    ASSERT_TRUE(link.connect()) << link.error;
    link.machine.CloseMachinePort();
    EXPECT_FALSE(link.machine.IsConnected());
    EXPECT_EQ(link.machine.SendByte(CMD_STATUS_QUERY), 0);
    EXPECT_EQ(link.machine.SendByte(0), 0);
    link.machine.OpenMachinePort();
    ASSERT_TRUE(link.machine.IsConnected());
    // A zero byte is a byte like any other.
    EXPECT_EQ(link.machine.SendByte(0), 1);
    EXPECT_EQ(link.machine.SendByte(CMD_WORK_END), 1);
    ASSERT_TRUE(
        link.sim.waitFor([](const machinesim::SimState& s) { return s.workEnds == 1; }, 5000ms));
    EXPECT_EQ(link.sim.received(), (std::vector<uint8_t>{0, CMD_WORK_END}));
}

TEST(CommPort, CloseThenOpenLeavesOneReceiveThreadAndKeepsTheQueue) {
    SimLink link;
    ASSERT_TRUE(link.sim.start(link.error)) << link.error;
    setenv("TESSARO_PORT", link.sim.slavePath().c_str(), 1);
    ASSERT_TRUE(linktest::ReceiveThreadsSettleAt(0));
    link.machine.OpenMachinePort();
    ASSERT_TRUE(link.machine.IsConnected());
    EXPECT_EQ(linktest::NamedThreadCount(RECEIVE_THREAD_NAME), 1);

    link.machine.SendByte(CMD_STATUS_QUERY);
    ASSERT_TRUE(WaitUntil([&] { return link.port.Queue().Count() == 1; }));
    for (int round = 0; round < 20; ++round) {
        link.machine.CloseMachinePort();
        if (round % 2 == 0) {
            std::this_thread::sleep_for(PORT_RESET_PAUSE);
        }
        link.machine.OpenMachinePort();
        ASSERT_TRUE(link.machine.IsConnected()) << "round " << round;
        ASSERT_TRUE(linktest::ReceiveThreadsSettleAt(1)) << "round " << round;
    }
    EXPECT_EQ(link.port.Queue().Count(), 1);
    uint8_t b = 0;
    EXPECT_TRUE(link.port.Queue().Pop(b));
    EXPECT_EQ(b, RPL_READY);

    // The reopened port still receives.
    EXPECT_EQ(linktest::AwaitStatusReply(link.machine), RPL_READY);
    link.machine.CloseMachinePort();
    EXPECT_TRUE(linktest::ReceiveThreadsSettleAt(0));
    EXPECT_FALSE(link.port.IsReceiving());
}

TEST(CommPort, HangUpEndsTheReceiveThreadWithoutSpinning) {
    PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    CommPort port;
    OpenOn(port, pty.slavePath);
    ASSERT_TRUE(port.IsConnected());
    const uint8_t bytes[] = {RPL_NEXT_MOVE, RPL_NEXT_MOVE};
    ASSERT_TRUE(pty.writeAll(bytes, 2));
    ASSERT_TRUE(WaitUntil([&] { return port.Queue().Count() == 2; }));
    close(pty.master);
    pty.master = -1;

    ASSERT_TRUE(WaitUntil([&] { return !port.IsReceiving(); }));
    EXPECT_TRUE(port.HasHungUp());
    EXPECT_FALSE(port.IsConnected());
    EXPECT_TRUE(linktest::ReceiveThreadsSettleAt(0));
    EXPECT_EQ(port.Queue().Count(), 2) << "bytes received before the hang-up stay";

    const auto cpuBefore = linktest::ProcessCpuTime();
    std::this_thread::sleep_for(300ms);
    EXPECT_LT(linktest::ProcessCpuTime() - cpuBefore, 100ms);

    uint8_t b = RPL_READY;
    EXPECT_EQ(port.Write(&b, 1), 0);
    // The view's reset sequence after a hang-up: the close finds the port
    // already marked closed, the open releases the dead device first.
    PtyPair replacement;
    setenv("TESSARO_PORT", replacement.slavePath.c_str(), 1);
    CMachinePort machine(port);
    machine.CloseMachinePort();
    machine.OpenMachinePort();
    ASSERT_TRUE(port.IsConnected()) << port.LastError();
    EXPECT_FALSE(port.HasHungUp());
    EXPECT_TRUE(linktest::ReceiveThreadsSettleAt(1));
    ASSERT_TRUE(replacement.writeAll(bytes, 1));
    EXPECT_TRUE(WaitUntil([&] { return port.Queue().Count() == 3; }));
    port.Close();
}

} // namespace
