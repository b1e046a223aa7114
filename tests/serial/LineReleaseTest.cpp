// A line must never stay locked for exclusive use after its program ended:
// the program hands it back when a termination signal ends it, the emulator
// hands it back after a program that was killed outright, and a line left
// locked anyway is explained as such.
#include "SerialTestSupport.h"
#include "link/MachineProtocol.h"
#include "machine-sim/MachineSim.h"
#include "platform/process/TerminationSignals.h"
#include "platform/serial/LineHolders.h"
#include "platform/serial/LineRelease.h"
#include "platform/serial/SerialDevice.h"
#include "platform/serial/SerialDiagnosis.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;
using serialtest::PtyPair;

using serialtest::MACHINE_LINE;

// A child process that holds `path` open for its exclusive use, through the
// program's own serial device, until it is ended.
class LineHolderChild {
public:
    LineHolderChild(const std::string& path, bool releaseOnTermination) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            // The signals stay blocked but while the child waits, so that
            // none can come between its look and its wait.
            sigset_t termination, waiting;
            sigemptyset(&termination);
            for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
                sigaddset(&termination, signalNumber);
            ::sigprocmask(SIG_BLOCK, &termination, &waiting);
            if (releaseOnTermination)
                platform::WatchTerminationSignals(platform::ReleaseExclusiveLines);
            platform::SerialDevice device;
            std::string error;
            const char ok = device.open(path, MACHINE_LINE, error) ? 'y' : 'n';
            const ssize_t ignored = ::write(ready[1], &ok, 1);
            (void)ignored;
            // As the program's main loop: it looks at the signal it was
            // sent and ends by it.
            for (;;) {
                if (platform::TerminationSignal() != 0)
                    platform::EndForTerminationSignal();
                ::sigsuspend(&waiting);
            }
        }
        ::close(ready[1]);
        char ok = 0;
        m_holding = m_pid > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 'y';
        ::close(ready[0]);
    }
    ~LineHolderChild() {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool holding() const { return m_holding; }
    pid_t pid() const { return m_pid; }
    // Sends the signal and waits for the end; the wait status.
    int end(int signalNumber) {
        ::kill(m_pid, signalNumber);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_ended = true;
        return status;
    }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
    bool m_ended = false;
};

TEST(LineRelease, TerminationSignalsHandTheLineBackAndStillEndTheProgram) {
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        PtyPair pty;
        ASSERT_FALSE(pty.slavePath.empty());
        LineHolderChild child(pty.slavePath, true);
        ASSERT_TRUE(child.holding()) << strsignal(signalNumber);
        const int status = child.end(signalNumber);
        ASSERT_TRUE(WIFSIGNALED(status)) << strsignal(signalNumber);
        EXPECT_EQ(WTERMSIG(status), signalNumber);

        platform::SerialDevice device;
        std::string error;
        EXPECT_TRUE(device.open(pty.slavePath, MACHINE_LINE, error))
            << strsignal(signalNumber) << ": " << error;
    }
}

// SIGKILL cannot be caught: the pseudo-terminal keeps the flag, and the
// message says what happened and what to do instead of blaming a program
// that is not there.
TEST(LineRelease, LineLeftLockedByAKilledProgramIsExplainedAsSuch) {
    PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    LineHolderChild child(pty.slavePath, true);
    ASSERT_TRUE(child.holding());
    child.end(SIGKILL);

    platform::SerialDevice device;
    std::string error;
    EXPECT_FALSE(device.open(pty.slavePath, MACHINE_LINE, error));
    EXPECT_EQ(error, "the machine's line " + pty.slavePath +
                         " is locked for exclusive use, but no program has it open: a program "
                         "that ended uncleanly (killed) left the lock behind; end the program on "
                         "the line's other side and start it again (for the "
                         "emulator: restart tessaro-machine-sim), or choose the machine's line "
                         "with \"Machine line...\", --port DEVICE or TESSARO_PORT=DEVICE (USB "
                         "serial adapters are usually /dev/ttyUSB0 or /dev/ttyACM0)");
}

TEST(LineRelease, BusyMessageForOtherLinesAndForHoldersThisUserCannotSee) {
    const std::string usb = platform::DescribeHeldDevice("/nonexistent/ttyUSB0", {});
    EXPECT_NE(usb.find("unplug the serial adapter and plug it in again"), std::string::npos) << usb;
    platform::LineHolderScan hidden;
    hidden.unreadable = 3;
    const std::string other = platform::DescribeHeldDevice("/dev/ttyUSB0", hidden);
    EXPECT_NE(other.find("no program this user may look at has it open (run \"sudo fuser -v "
                         "/dev/ttyUSB0\" to see another user's): if none has, a program that "
                         "ended uncleanly (killed) left the lock behind"),
              std::string::npos)
        << other;
}

// The emulator keeps the line's other side and its own descriptor of the
// slave: once a killed program's descriptor is gone it clears the flag, and
// the next program opens the line and is answered.
TEST(LineRelease, EmulatorHandsTheLineBackAfterItsProgramWasKilled) {
    machinesim::MachineSim sim;
    std::string error;
    ASSERT_TRUE(sim.start(error)) << error;
    {
        LineHolderChild child(sim.slavePath(), false);
        ASSERT_TRUE(child.holding());
        ASSERT_TRUE(
            sim.waitFor([](const machinesim::SimState& s) { return s.slaveOpens == 1; }, 5000ms));
        child.end(SIGKILL);
    }
    ASSERT_TRUE(sim.waitFor([](const machinesim::SimState& s) { return s.exclusiveHandBacks == 1; },
                            5000ms));

    {
        platform::SerialDevice device;
        ASSERT_TRUE(device.open(sim.slavePath(), MACHINE_LINE, error)) << error;
        ASSERT_EQ(device.write(&CMD_STATUS_QUERY, 1), 1u);
        ASSERT_EQ(device.waitReadable(), platform::SerialDevice::WaitResult::Readable);
        uint8_t reply = 0;
        size_t got = 0;
        EXPECT_EQ(device.read(&reply, 1, got), platform::SerialDevice::ReadResult::Data);
        EXPECT_EQ(reply, RPL_READY);
    }

    // A program that closes the line itself hands it back on its own.
    ASSERT_TRUE(
        sim.waitFor([](const machinesim::SimState& s) { return s.slaveOpens == 2; }, 5000ms));
    EXPECT_EQ(sim.state().exclusiveHandBacks, 1);
}

// The holder scan reads <pid>/fd links as fuser does: only processes whose
// descriptors lead to the line or to its pseudo-terminal's master count, the
// excluded one never does, and the program on the other side (which keeps
// a descriptor of the line too, as the emulator does) is no user of it.
TEST(LineHolders, ProcessesWithTheLineOrItsOtherSideOpenAreFound) {
    PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    const int index = platform::PseudoTerminalIndex(pty.slavePath);
    ASSERT_GE(index, 0);
    TempDir proc;
    namespace fs = std::filesystem;
    const auto process = [&](const std::string& pid, const std::string& name,
                             const std::vector<std::string>& targets, int masterIndex) {
        fs::create_directories(proc.File(pid + "/fd"));
        fs::create_directories(proc.File(pid + "/fdinfo"));
        std::ofstream(proc.File(pid + "/comm")) << name << "\n";
        int fd = 0;
        for (const std::string& target : targets) {
            fs::create_symlink(target, proc.File(pid + "/fd/" + std::to_string(fd)));
            std::ofstream info(proc.File(pid + "/fdinfo/" + std::to_string(fd)));
            info << "pos:\t0\nflags:\t02\n";
            if (target == "/dev/ptmx")
                info << "tty-index:\t" << masterIndex << "\n";
            ++fd;
        }
    };
    process("101", "tessaro", {"/dev/null", pty.slavePath}, -1);
    process("202", "other", {"/dev/null", "/dev/ptmx"}, index + 1);
    process("303", "itself", {pty.slavePath}, -1);
    process("404", "tessaro-machine", {"/dev/ptmx", pty.slavePath}, index);
    fs::create_directories(proc.File("self"));

    const platform::LineHolderScan scan =
        platform::FindLineHolders(pty.slavePath, 303, proc.Path());
    ASSERT_EQ(scan.holders.size(), 2u);
    const auto users = scan.users();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].pid, 101);
    EXPECT_EQ(users[0].name, "tessaro");
    ASSERT_NE(scan.otherSide(), nullptr);
    EXPECT_EQ(scan.otherSide()->pid, 404);
    EXPECT_EQ(scan.unreadable, 0);
    EXPECT_TRUE(platform::FindLineHolders("/nonexistent/tty", 0, proc.Path()).holders.empty());

    // With no user left, the message names the program to restart.
    platform::LineHolderScan stale;
    stale.holders = {*scan.otherSide()};
    const std::string text = platform::DescribeHeldDevice(pty.slavePath, stale);
    EXPECT_NE(text.find("no program has it open: a program that ended uncleanly (killed) left "
                        "the lock behind; end tessaro-machine (PID 404), which holds the line's "
                        "other side, and start it again"),
              std::string::npos)
        << text;
}

} // namespace
