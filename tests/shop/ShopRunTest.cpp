// A run whose broker is killed halfway sends the machine the very bytes a
// run without a broker sends, and the record's events still reach the
// shop floor while the broker is up.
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

class ShopRun : public shoptest::ShopFloorTest {};

TEST_F(ShopRun, BrokerKilledMidRunLeavesTheRunsBytesAsWithoutOne) {
    shoptest::Subscriber watcher(m_brokerPort);

    machinesim::Options options;
    options.flatOut = true;
    options.runMoveTime = 5ms; // 299 moves: a run of over a second
    machinesim::MachineSim sim(options);
    std::string error;
    ASSERT_TRUE(sim.start(error)) << error;
    setenv("TESSARO_PORT", sim.slavePath().c_str(), 1);
    CommPort commPort;
    CMachinePort machine(commPort);
    ASSERT_TRUE(machine.OpenMachinePort()) << machine.LastOpenError();

    ShopPublisher publisher({"127.0.0.1", m_brokerPort}, "head-5", nullptr);
    ShopRecorder recorder(publisher);
    controltest::TestRunWindow window(machine);
    window.machineReady = true;
    CRunControl control(window, machine, &recorder);
    const std::string path = m_dir.File("long.dat");
    WriteWholeFile(path, runtest::LongDesign());
    window.chosenFile = path;
    window.Setup(SETUP_SEND);

    std::thread killer([&] {
        if (sim.waitFor([](const machinesim::SimState& s) { return s.runPackets >= 20; }, 10s))
            m_broker.Kill();
    });
    control.OnDesignLoad();
    killer.join();
    EXPECT_TRUE(watcher.WaitFor("tessaro/head-5/events", "\"event\": \"run started\""));
    ASSERT_TRUE(sim.waitFor([](const machinesim::SimState& s) { return s.workEnds >= 1; }, 5s));
    const Bytes received = sim.received();
    ASSERT_FALSE(received.empty());
    // After the status query: the run exactly as worked out from the rules.
    EXPECT_EQ(Bytes(received.begin() + 1, received.end()), runtest::LongRun());
    EXPECT_FALSE(m_broker.Up());
    machine.CloseMachinePort();
}

} // namespace
