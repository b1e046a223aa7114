// The receive thread's scheduling during a run, through the platform's
// scheduling seam: real-time while the run's sender is installed, normal
// again however the run ends, and a refusal that changes nothing but a
// single notice.
#include "LinkTestSupport.h"
#include "link/LinkNotice.h"
#include "link/MachineProtocol.h"
#include "link/RunSender.h"
#include "platform/serial/ThreadScheduling.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using linktest::MACHINE_LINE;
using linktest::PtyPair;
using linktest::WaitUntil;

namespace {

// The two packets differ in content, so a swapped or repeated one fails the byte comparison in
// MachineTakesTheRun.
const std::vector<MovePacket> PACKETS = {MovePacket{CMD_MOVE, 1, 2, 3, 4, 0x80, 76},
                                         MovePacket{CMD_MOVE, 9, 10, 11, 12, 0x30, 62}};

// One call to the scheduling hook and the name of the thread that made it. The defaulted
// comparison lets a test compare whole lists, so an extra call or a call from another thread
// fails.
struct SchedulingCall {
    int policy;
    int priority;
    std::string thread;
    bool operator==(const SchedulingCall&) const = default;
};

// Guards g_calls and also the fixture's m_notices, since both are filled by callbacks while the
// test thread reads them.
std::mutex g_callsMutex;
std::vector<SchedulingCall> g_calls;
// What the hook returns for a raise: 0 accepts it, an errno value such as EPERM refuses it.
int g_answer = 0;

// Installed as the scheduling hook, so the test needs no real-time rights. It reads the name of
// the calling thread, which is how a test can tell that the receive thread changed its own
// scheduling.
int RecordCall(int policy, int priority) {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::lock_guard<std::mutex> lock(g_callsMutex);
    g_calls.push_back({policy, priority, name});
    // Lowering is always allowed; only the raise can be refused.
    return policy == SCHED_OTHER ? 0 : g_answer;
}

// Returns a copy made under the lock, so a test can compare it while the receive thread goes on
// recording.
std::vector<SchedulingCall> Calls() {
    std::lock_guard<std::mutex> lock(g_callsMutex);
    return g_calls;
}

// The exact calls a run should cause. SCHED_OTHER takes no priority but 0.
const SchedulingCall RAISE{SCHED_FIFO, platform::REAL_TIME_PRIORITY, RECEIVE_THREAD_NAME};
const SchedulingCall DROP{SCHED_OTHER, 0, RECEIVE_THREAD_NAME};

// A pseudo-terminal whose far end the test plays, and a port on it.
struct Line {
    // The order matters: machine is built on port, and destruction in reverse closes down the port
    // before the pair it runs on.
    PtyPair pty;
    CommPort port;
    CMachinePort machine{port};

    bool Open() { return !pty.slavePath.empty() && port.Open(pty.slavePath, MACHINE_LINE); }
    // Sends a 27 for every packet and reads what the PC sends back: the
    // packets and CMD_WORK_END.
    bool MachineTakesTheRun() {
        // The 27s all go out ahead of the reading. Two of them release two packets of seven bytes,
        // and CMD_WORK_END follows the last packet without a further 27, so 15 bytes are expected.
        for (size_t i = 0; i < PACKETS.size(); ++i) {
            if (!pty.writeAll(&RPL_NEXT_MOVE, 1))
                return false;
        }
        std::vector<uint8_t> expected;
        for (const MovePacket& packet : PACKETS)
            expected.insert(expected.end(), packet.begin(), packet.end());
        expected.push_back(CMD_WORK_END);
        return linktest::ReadAtFarEnd(pty, expected.size()) == expected;
    }
};

class ReceivePriorityTest : public ::testing::Test {
protected:
    void SetUp() override {
        {
            std::lock_guard<std::mutex> lock(g_callsMutex);
            g_calls.clear();
            g_answer = 0;
        }
        // The sink captures the fixture, so TearDown has to replace it before the fixture is
        // destroyed.
        SetLinkNoticeSink([this](const std::string& text) {
            std::lock_guard<std::mutex> lock(g_callsMutex);
            m_notices.push_back(text);
        });
    }
    void TearDown() override { SetLinkNoticeSink({}); }
    std::vector<std::string> Notices() {
        std::lock_guard<std::mutex> lock(g_callsMutex);
        return m_notices;
    }
    static void ForgetCalls() {
        std::lock_guard<std::mutex> lock(g_callsMutex);
        g_calls.clear();
    }

    // As a member, the hook is in place before SetUp and stays until after the test body's Line
    // has gone.
    platform::ScopedSchedulingHook m_hook{&RecordCall};
    std::vector<std::string> m_notices;
};

TEST_F(ReceivePriorityTest, RaisedForTheRunAndDroppedHoweverItEnds) {
    enum class Ending { Finished, Aborted, HungUp };
    for (Ending ending : {Ending::Finished, Ending::Aborted, Ending::HungUp}) {
        SCOPED_TRACE(static_cast<int>(ending));
        Line line;
        ASSERT_TRUE(line.Open()) << line.port.LastError();
        // Opening the port comes before this, so the exact comparisons below see just the run's
        // own calls.
        ForgetCalls();
        RunSender sender(line.machine, PACKETS);
        ASSERT_TRUE(sender.Start());
        // Raised before the machine's first 27 is answered.
        ASSERT_TRUE(WaitUntil([] { return !Calls().empty(); }));
        EXPECT_EQ(Calls(), std::vector<SchedulingCall>{RAISE});
        switch (ending) {
        case Ending::Finished:
            ASSERT_TRUE(line.MachineTakesTheRun());
            break;
        case Ending::Aborted:
            sender.Abort();
            break;
        case Ending::HungUp:
            close(line.pty.master);
            // Marks the descriptor as closed, so the pair does not use the number again.
            line.pty.master = -1;
            break;
        }
        ASSERT_TRUE(sender.Join(5000ms));
        // Join has returned by now, so the drop must already be recorded when the port lets go of
        // the sender.
        EXPECT_EQ(Calls(), (std::vector<SchedulingCall>{RAISE, DROP}));
    }
    EXPECT_TRUE(Notices().empty());
}

TEST_F(ReceivePriorityTest, ARefusalIsToldOnceAndTheRunsGoOn) {
    // Set before the run starts, so its first raise already meets the refusal.
    g_answer = EPERM;
    Line line;
    ASSERT_TRUE(line.Open()) << line.port.LastError();
    // Both runs use one open port. Each must try the raise again, as the list is emptied per run
    // and still holds one RAISE, yet the two refusals together give one notice.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ForgetCalls();
        RunSender sender(line.machine, PACKETS);
        ASSERT_TRUE(sender.Start());
        ASSERT_TRUE(line.MachineTakesTheRun());
        ASSERT_TRUE(sender.Join(5000ms));
        EXPECT_EQ(sender.Result(), RunSender::Outcome::Finished);
        EXPECT_EQ(sender.Sent(), 2);
        // Nothing to drop: the thread never left normal scheduling.
        EXPECT_EQ(Calls(), std::vector<SchedulingCall>{RAISE});
    }
    const std::vector<std::string> notices = Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("RLIMIT_RTPRIO"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("normal priority"), std::string::npos) << notices[0];
}

} // namespace
