// A test of the run control at the window-free test window, against the
// machine emulator on a pseudo-terminal: the test's own folder (resume
// points go there too), the emulator, the program's line to it and the
// window, a TestRunWindow or one made from it.
#pragma once

#include "TestFiles.h"
#include "TestRunWindow.h"
#include "link/CommPort.h"
#include "link/MachinePort.h"
#include "machine-sim/MachineSim.h"
#include "run/RunSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace controltest {

template <typename Window> class RunControlFixture : public ::testing::Test {
protected:
    void SetUp() override { ResetRunSettings(); }
    void TearDown() override {
        m_machine.CloseMachinePort();
        ResetRunSettings();
    }

    // Starts the emulator and opens the line to it; the machine answered ready.
    void Connect(machinesim::Options options = {}) {
        options.flatOut = true;
        m_sim = std::make_unique<machinesim::MachineSim>(options);
        std::string error;
        ASSERT_TRUE(m_sim->start(error)) << error;
        setenv("TESSARO_PORT", m_sim->slavePath().c_str(), 1);
        ASSERT_TRUE(m_machine.OpenMachinePort()) << m_machine.LastOpenError();
        m_window.machineReady = true;
    }

    TempDir m_dir;
    // Resume points go to the test's own folder, read when the control is made.
    bool m_stateHome = setenv("XDG_STATE_HOME", m_dir.File("state").c_str(), 1) == 0;
    std::unique_ptr<machinesim::MachineSim> m_sim;
    CommPort m_commPort;
    CMachinePort m_machine{m_commPort};
    Window m_window{m_machine};
};

} // namespace controltest
