// The operator program as a process of its own, on the test's display and
// against the machine emulator: SIGTERM, SIGINT and SIGHUP end it by that
// signal, idle in its main window, with a dialog open or in a run (which
// keeps where it stood first), and it hands the machine's line back.
#include "OperatorAtTheDisplay.h"
#include "SerialTestSupport.h"
#include "StitchBuilders.h"
#include "TestFiles.h"
#include "design/CompiledDesign.h"
#include "design/DesignInput.h"
#include "machine-sim/MachineSim.h"
#include "platform/serial/SerialDevice.h"
#include "run/ResumePoint.h"

#include <fcntl.h>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using machinesim::SimState;

namespace {

using serialtest::MACHINE_LINE;

// The System Preferences and Design set-up dialogs, in dialog units: their
// size, and their OK and SEND buttons.
constexpr int PREFERENCES_WIDTH = 134, PREFERENCES_HEIGHT = 237;
constexpr int PREFERENCES_OK[4] = {30, 207, 69, 23};
constexpr int SETUP_WIDTH = 151, SETUP_HEIGHT = 174;
constexpr int SETUP_SEND[4] = {79, 147, 60, 21};

class TerminationSignalTest : public ::testing::Test {
protected:
    void SetUp() override { StartMachine(); }
    void StartMachine(int stopReadyAfter = -1) {
        machinesim::Options options;
        options.flatOut = true;
        options.stopReadyAfter = stopReadyAfter;
        m_sim = std::make_unique<machinesim::MachineSim>(options);
        std::string error;
        ASSERT_TRUE(m_sim->start(error)) << error;
    }
    void TearDown() override {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Starts tessaro [FILE] with a home, settings and state of its own.
    void Start(const std::string& file = "") {
        const std::string home = m_dir.File("home");
        // Everything the child needs is made before the fork: the emulator's
        // thread may hold the allocator's lock at that moment.
        std::vector<std::string> environment = {
            "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
            "XDG_STATE_HOME=" + home + "/state", "TESSARO_PORT=" + m_sim->slavePath()};
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string name(*entry, std::strcspn(*entry, "="));
            if (name != "HOME" && name != "XDG_CONFIG_HOME" && name != "XDG_STATE_HOME" &&
                name != "TESSARO_PORT")
                environment.emplace_back(*entry);
        }
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string tessaro = std::string(BIN_DIR) + "/tessaro";
        std::string name = "tessaro";
        std::string argument = file;
        std::vector<char*> argv{name.data()};
        if (!argument.empty())
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        m_pid = ::fork();
        ASSERT_GE(m_pid, 0);
        if (m_pid == 0) {
            ::execve(tessaro.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
    }

    // Sends `signalNumber` and waits for the end; false when the program is
    // still there after `within`.
    bool EndWith(int signalNumber, int& status, std::chrono::seconds within = 20s) {
        ::kill(m_pid, signalNumber);
        for (const auto until = std::chrono::steady_clock::now() + within;
             std::chrono::steady_clock::now() < until;) {
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    bool LineIsFree() const {
        platform::SerialDevice device;
        std::string error;
        return device.open(m_sim->slavePath(), MACHINE_LINE, error);
    }

    TempDir m_dir;
    std::unique_ptr<machinesim::MachineSim> m_sim;
    pid_t m_pid = -1;
};

TEST_F(TerminationSignalTest, AnIdleProgramEndsByTheSignal) {
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        const int queriesBefore = m_sim->state().statusQueries;
        Start();
        // The start-up check has asked the machine: the main loop runs.
        ASSERT_TRUE(m_sim->waitFor(
            [&](const SimState& s) { return s.statusQueries > queriesBefore; }, 30s));
        int status = 0;
        ASSERT_TRUE(EndWith(signalNumber, status)) << "the program did not end";
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
        EXPECT_EQ(WTERMSIG(status), signalNumber);
        EXPECT_TRUE(LineIsFree());
    }
}

// A design named on the command line is loaded once the machine is ready,
// and the System Preferences dialog waits for the operator: the signal ends
// the program all the same.
TEST_F(TerminationSignalTest, AProgramWithADialogOpenEndsByTheSignal) {
    const std::string design = m_dir.File("d.dst");
    DstBuilder dst;
    dst.SequinModeToggle();
    for (int i = 0; i < 20; ++i)
        dst.SequinDrop(5, 3);
    WriteWholeFile(design, dst.End().Data());
    Start(design);
    // The design is compiled in place just before the dialog opens.
    const auto compiled = [&] {
        DesignResult result;
        UniqueFd fd = OpenDesignInput(design, result);
        return result.ok && IsCompiledDesign(fd.Get());
    };
    for (const auto until = std::chrono::steady_clock::now() + 30s;
         !compiled() && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(compiled()) << "the design was not loaded";
    int status = 0;
    ASSERT_TRUE(EndWith(SIGTERM, status)) << "the program did not end";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(LineIsFree());
}

// SEND, and the machine falls silent after a known packet: SIGTERM ends
// the program, and the point on disk is that packet, written at a stop.
TEST_F(TerminationSignalTest, AProgramInARunKeepsTheTruePointAndEnds) {
    constexpr int STALL_AT = 23;
    StartMachine(STALL_AT);
    OperatorAtTheDisplay operatorAt;
    ASSERT_TRUE(operatorAt.Ok());
    const std::string design = m_dir.File("d.dat");
    CompiledBuilder compiled;
    compiled.Origin();
    for (int i = 0; i < 200; ++i)
        compiled.Move(40, i % 2 == 0 ? 30 : -30);
    WriteWholeFile(design, compiled.End().Data());
    Start(design);

    OperatorAtTheDisplay::Place place;
    ASSERT_TRUE(operatorAt.WaitForDialog(PREFERENCES_WIDTH, PREFERENCES_HEIGHT, place))
        << "no System Preferences";
    operatorAt.Click(place, PREFERENCES_WIDTH, PREFERENCES_HEIGHT, PREFERENCES_OK[0],
                     PREFERENCES_OK[1], PREFERENCES_OK[2], PREFERENCES_OK[3]);
    ASSERT_TRUE(operatorAt.WaitForDialog(SETUP_WIDTH, SETUP_HEIGHT, place)) << "no Design set-up";
    operatorAt.Click(place, SETUP_WIDTH, SETUP_HEIGHT, SETUP_SEND[0], SETUP_SEND[1], SETUP_SEND[2],
                     SETUP_SEND[3]);
    ASSERT_TRUE(m_sim->waitFor([](const SimState& s) { return s.runPackets == STALL_AT; }, 30s))
        << "the run did not start";

    int status = 0;
    ASSERT_TRUE(EndWith(SIGTERM, status)) << "the program did not end";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(LineIsFree());

    DesignResult result;
    UniqueFd fd = OpenDesignInput(design, result);
    ResumeKey key;
    ASSERT_TRUE(MakeResumeKey(design, fd.Get(), key).ok);
    const std::optional<ResumePoint> point =
        ResumeStore(m_dir.File("home/state/tessaro")).Load(key);
    ASSERT_TRUE(point) << "no point kept";
    EXPECT_EQ(point->lastSent, STALL_AT);
    EXPECT_EQ(point->lastConfirmed, STALL_AT - 1);
    EXPECT_EQ(point->stop, ResumeStop::Signal);
}

} // namespace
