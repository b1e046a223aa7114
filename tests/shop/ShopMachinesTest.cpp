// Several emulated machines, each with the program's run control and its
// own publisher, against one real mosquitto: every machine's retained state
// is its own, and a program killed outright is marked offline while the
// others keep theirs.
#include "ShopFloorTest.h"
#include "TestRunWindow.h"

#include "RunTestDesigns.h"
#include "control/RunControl.h"
#include "link/CommPort.h"
#include "machine-sim/MachineSim.h"
#include "run/RunSettings.h"
#include "shop/ShopRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace std::chrono_literals;

namespace {

// One machine of the shop: the emulator on its line, and the program's
// side of it (port, publisher, recorder, window, run control).
struct Head {
    Head(const std::string& name, int brokerPort, const machinesim::Options& options)
        : sim(options), machine(commPort) {
        std::string error;
        started = sim.start(error);
        EXPECT_TRUE(started) << error;
        setenv("TESSARO_PORT", sim.slavePath().c_str(), 1);
        opened = machine.OpenMachinePort();
        EXPECT_TRUE(opened) << machine.LastOpenError();
        publisher =
            std::make_unique<ShopPublisher>(BrokerAddress{"127.0.0.1", brokerPort}, name, nullptr);
        recorder = std::make_unique<ShopRecorder>(*publisher);
        window = std::make_unique<controltest::TestRunWindow>(machine);
        control = std::make_unique<CRunControl>(*window, machine, recorder.get());
    }
    ~Head() { machine.CloseMachinePort(); }
    bool Ok() const { return started && opened; }

    machinesim::MachineSim sim;
    CommPort commPort;
    CMachinePort machine;
    bool started = false;
    bool opened = false;
    std::unique_ptr<ShopPublisher> publisher;
    std::unique_ptr<ShopRecorder> recorder;
    std::unique_ptr<controltest::TestRunWindow> window;
    std::unique_ptr<CRunControl> control;
};

machinesim::Options Emulator() {
    machinesim::Options options;
    options.flatOut = true;
    return options;
}

std::string StateIs(const char* state) {
    return std::string("\"state\": \"") + state + "\"";
}

class ShopMachines : public shoptest::ShopFloorTest {};

TEST_F(ShopMachines, EachMachineKeepsItsOwnRetainedState) {
    shoptest::Subscriber watcher(m_brokerPort);
    const std::string box = m_dir.File("box.dat");
    WriteWholeFile(box, runtest::BoxDesign());

    // A run worked to its end: the machine stands ready again.
    Head worked("head-1", m_brokerPort, Emulator());
    ASSERT_TRUE(worked.Ok());
    worked.window->chosenFile = box;
    worked.window->Setup(SETUP_SEND);
    worked.control->OnDesignLoad();
    ASSERT_TRUE(
        worked.sim.waitFor([](const machinesim::SimState& s) { return s.workEnds >= 1; }, 5s));
    EXPECT_TRUE(watcher.WaitFor("tessaro/head-1/events", "\"event\": \"run started\""));
    EXPECT_TRUE(watcher.WaitFor("tessaro/head-1/events", "\"event\": \"completed\""));
    EXPECT_TRUE(watcher.WaitForLatest("tessaro/head-1/state", StateIs("connected")));

    // A frame movement the machine finishes: moving while it lasts, then
    // ready again, as the start-up check found it.
    machinesim::Options slowHome = Emulator();
    slowHome.homeDelay = 600ms;
    Head positioned("head-2", m_brokerPort, slowHome);
    ASSERT_TRUE(positioned.Ok());
    positioned.recorder->MachineAnswered(true);
    positioned.window->chosenFile = box;
    positioned.window->Setup(SETUP_MIDDLE);
    positioned.control->OnDesignLoad();
    EXPECT_TRUE(watcher.WaitFor("tessaro/head-2/state", StateIs("frame moving")));
    EXPECT_TRUE(watcher.WaitForLatest("tessaro/head-2/state", StateIs("connected")));

    // "Stop waiting" on a frame that never reports its move finished: it
    // may still be moving.
    machinesim::Options silentMove = Emulator();
    silentMove.noAck = true;
    Head leftMoving("head-3", m_brokerPort, silentMove);
    ASSERT_TRUE(leftMoving.Ok());
    leftMoving.window->chosenFile = box;
    leftMoving.window->abortOnNotice = true;
    leftMoving.window->Setup(SETUP_MIDDLE);
    leftMoving.control->OnDesignLoad();
    ASSERT_FALSE(leftMoving.window->notices.empty());
    EXPECT_TRUE(watcher.WaitForLatest("tessaro/head-3/state", StateIs("frame moving")));

    // Answered ready once (the start-up check), then silent at SEND.
    machinesim::Options silent = Emulator();
    silent.status = machinesim::StatusReply::Silent;
    Head switchedOff("head-4", m_brokerPort, silent);
    ASSERT_TRUE(switchedOff.Ok());
    switchedOff.recorder->MachineAnswered(true);
    EXPECT_TRUE(watcher.WaitForLatest("tessaro/head-4/state", StateIs("connected")));
    switchedOff.window->chosenFile = box;
    switchedOff.window->Setup(SETUP_SEND);
    switchedOff.control->OnDesignLoad();
    EXPECT_TRUE(watcher.WaitForLatest("tessaro/head-4/state", StateIs("idle")));

    // What a client that comes now is given: each machine's own state.
    shoptest::Subscriber late(m_brokerPort);
    const struct {
        const char* machine;
        const char* state;
    } expected[] = {{"head-1", "connected"},
                    {"head-2", "connected"},
                    {"head-3", "frame moving"},
                    {"head-4", "idle"}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.machine);
        const auto kept =
            late.WaitFor(std::string("tessaro/") + e.machine + "/state", StateIs(e.state));
        ASSERT_TRUE(kept);
        EXPECT_TRUE(kept->retained);
    }
}

// The child's whole life: a long run on its own emulated machine, then it
// stands until it is killed.
[[noreturn]] void RunUntilKilled(const std::string& name, int brokerPort,
                                 const std::string& design) {
    machinesim::Options options = Emulator();
    options.runMoveTime = 10ms; // 299 moves: a run of about three seconds
    Head head(name, brokerPort, options);
    if (!head.Ok())
        _exit(2);
    head.window->chosenFile = design;
    head.window->Setup(SETUP_SEND);
    head.control->OnDesignLoad();
    for (;;)
        pause();
}

TEST_F(ShopMachines, KilledProgramGoesOfflineWhileTheOtherWorksOn) {
    const std::string design = m_dir.File("long.dat");
    WriteWholeFile(design, runtest::LongDesign());
    // Forked before this process starts a thread of its own; killed on
    // every way out of the test, a failed check included.
    pid_t programs[2] = {0, 0};
    const auto killAll = [&programs] {
        for (pid_t& program : programs)
            if (program > 0) {
                kill(program, SIGKILL);
                waitpid(program, nullptr, 0);
                program = 0;
            }
    };
    const std::unique_ptr<decltype(killAll), void (*)(decltype(killAll)*)> reaper(
        &killAll, [](decltype(killAll)* kill) { (*kill)(); });
    const char* names[2] = {"head-7", "head-8"};
    for (int i = 0; i < 2; ++i) {
        programs[i] = fork();
        ASSERT_GE(programs[i], 0);
        if (programs[i] == 0)
            RunUntilKilled(names[i], m_brokerPort, design);
    }
    shoptest::Subscriber watcher(m_brokerPort);
    for (const char* name : names)
        EXPECT_TRUE(watcher.WaitFor(std::string("tessaro/") + name + "/events",
                                    "\"event\": \"run started\""))
            << name;
    kill(programs[0], SIGKILL);
    waitpid(programs[0], nullptr, 0);
    programs[0] = 0;
    EXPECT_TRUE(watcher.WaitForLatest("tessaro/head-7/state", StateIs("offline")));
    // The other program finishes its run and stands ready.
    EXPECT_TRUE(watcher.WaitFor("tessaro/head-8/events", "\"event\": \"completed\""));
    EXPECT_TRUE(watcher.WaitForLatest("tessaro/head-8/state", StateIs("connected")));

    shoptest::Subscriber late(m_brokerPort);
    const auto killed = late.WaitFor("tessaro/head-7/state", StateIs("offline"));
    ASSERT_TRUE(killed);
    EXPECT_TRUE(killed->retained);
    const auto standing = late.WaitFor("tessaro/head-8/state", StateIs("connected"));
    ASSERT_TRUE(standing);
    EXPECT_TRUE(standing->retained);
}

} // namespace
