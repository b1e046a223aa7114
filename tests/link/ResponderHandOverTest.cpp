// Runs started and aborted while the line hangs up, at every moment around
// the hang-up, thousands of times: each run must end (the port lets go of its
// sender) or be refused; none may be left installed on a receive thread that
// has ended. A run the port never lets go of is caught by Join's deadline
// and reported, instead of hanging the test.
#include "LinkTestSupport.h"
#include "link/MachineProtocol.h"
#include "link/RunSender.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using linktest::MACHINE_LINE;
using linktest::PtyPair;

namespace {

const std::vector<MovePacket> PACKETS = {
    MovePacket{CMD_MOVE, 1, 0, 1, 0, 0x80, 76},
    MovePacket{CMD_MOVE, 2, 0, 2, 0, 0x80, 76},
    MovePacket{CMD_MOVE, 3, 0, 3, 0, 0x30, 76},
};

// Iterations of the busy-wait that spreads the moments apart.
void Spin(int iterations) {
    for (int i = 0; i < iterations; ++i) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
    }
}

struct Round {
    int startDelay;  // spins after both sides were let go, before Start
    int hangUpDelay; // spins before the far end closes
    int readyBytes;  // 27s the far end sends first (packets going out)
    int abortDelay;  // spins after Start before Abort; negative: none
};

enum class RoundEnd { RunEnded, RunRefused, Fault };

// One run against one hang-up: the run ended (the port let go of it) or was
// refused; or, with the reason in `why`, something went wrong.
RoundEnd RunAgainstAHangUp(const Round& round, std::string& why) {
    PtyPair pty;
    CommPort port;
    if (pty.slavePath.empty() || !port.Open(pty.slavePath, MACHINE_LINE)) {
        why = "no line: " + port.LastError();
        return RoundEnd::Fault;
    }
    CMachinePort machine(port);
    RunSender sender(machine, PACKETS);
    std::atomic<bool> go{false};
    std::thread farEnd([&] {
        while (!go.load(std::memory_order_acquire)) {
        }
        for (int i = 0; i < round.readyBytes; ++i)
            pty.writeAll(&RPL_NEXT_MOVE, 1);
        Spin(round.hangUpDelay);
        close(pty.master);
        pty.master = -1;
    });
    go.store(true, std::memory_order_release);
    Spin(round.startDelay);
    const bool started = sender.Start();
    if (started && round.abortDelay >= 0) {
        Spin(round.abortDelay);
        sender.Abort();
    }
    farEnd.join();
    if (!sender.Join()) {
        why = std::string("the port never let go of the run (") +
              (started ? "started" : "refused") + ", sent " + std::to_string(sender.Sent()) + ")";
        return RoundEnd::Fault;
    }
    if (!sender.Done() || sender.Result() == RunSender::Outcome::Running) {
        why = "joined, but not done";
        return RoundEnd::Fault;
    }
    if (sender.Result() == RunSender::Outcome::Finished) {
        why = "finished a run the machine never asked to its end";
        return RoundEnd::Fault;
    }
    return started ? RoundEnd::RunEnded : RoundEnd::RunRefused;
}

std::string Describe(int index, const Round& round, const std::string& why) {
    return "round " + std::to_string(index) + ": " + why + " (start " +
           std::to_string(round.startDelay) + ", hang-up " + std::to_string(round.hangUpDelay) +
           ", ready bytes " + std::to_string(round.readyBytes) + ", abort " +
           std::to_string(round.abortDelay) + ")";
}

// Runs started at every moment from well before the hang-up to after it,
// some with packets going out or an abort on the way.
TEST(ResponderHandOver, RunsStartedAroundAHangUpAlwaysEnd) {
    constexpr int ROUNDS = 1000;
    for (int i = 0; i < ROUNDS; ++i) {
        const Round round{(i * 37) % 4000, (i * 53) % 2000, i % 5 == 1 ? 1 + i % 2 : 0,
                          i % 4 == 3 ? (i * 11) % 500 : -1};
        std::string why;
        ASSERT_TRUE(RunAgainstAHangUp(round, why) != RoundEnd::Fault) << Describe(i, round, why);
    }
}

// The moment that matters is the receive thread's end: a start just before
// it must be released by it, a start just after it refused. The start delay
// follows that moment from round to round (later after a run that started,
// earlier after one that was refused), so that most rounds start within a
// few spins of it.
TEST(ResponderHandOver, RunsStartedAsTheReceiveThreadEndsAlwaysEnd) {
    constexpr int ROUNDS = 3000;
    constexpr int HANG_UP_DELAY = 200;
    int startDelay = HANG_UP_DELAY;
    // Large steps find the moment, small ones stay on it.
    int step = 64;
    bool lastStarted = true;
    int started = 0, refused = 0;
    for (int i = 0; i < ROUNDS; ++i) {
        const Round round{std::max(0, startDelay + (i * 7) % 9 - 4), HANG_UP_DELAY, 0,
                          i % 8 == 7 ? 0 : -1};
        std::string why;
        const RoundEnd end = RunAgainstAHangUp(round, why);
        ASSERT_TRUE(end != RoundEnd::Fault) << Describe(i, round, why);
        const bool nowStarted = end == RoundEnd::RunEnded;
        if (nowStarted != lastStarted)
            step = std::max(2, step / 2);
        lastStarted = nowStarted;
        started += nowStarted;
        refused += !nowStarted;
        startDelay = nowStarted ? startDelay + step : std::max(0, startDelay - step);
    }
    // Both sides of the moment were met, many times. A loaded machine moves
    // the moment from round to round, so fewer rounds land on one side; the
    // bound asks only that the search found it from both.
    EXPECT_GT(started, ROUNDS / 100);
    EXPECT_GT(refused, ROUNDS / 100);
}

} // namespace
