// The operator program as a process of its own, on the test's display and
// against the machine emulator: SIGTERM, SIGINT and SIGHUP end it by that
// signal, idle in its main window or with a dialog open, and it hands the
// machine's line back first.
#include "StitchBuilders.h"
#include "TestFiles.h"
#include "design/CompiledDesign.h"
#include "design/DesignInput.h"
#include "machine-sim/MachineSim.h"
#include "platform/serial/SerialDevice.h"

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

const platform::SerialLineSettings MACHINE_LINE{76800, 8, platform::StopBits::Two,
                                                platform::Parity::None};

class TerminationSignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        machinesim::Options options;
        options.flatOut = true;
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

} // namespace
