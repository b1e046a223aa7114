// A test of the run control at the window-free test window, against the
// machine emulator: the program's line to it, resume points in the test's
// own folder, and the window, a TestRunWindow or one made from it.
#pragma once

#include "EmulatedRunTest.h"
#include "TestRunWindow.h"
#include "link/CommPort.h"
#include "link/MachinePort.h"
#include "machine-sim/MachineSim.h"
#include "run/RunSettings.h"

#include <cstdlib>

namespace controltest {

template <typename Window> class RunControlFixture : public runtest::EmulatedRunTest {
protected:
    void SetUp() override { ResetRunSettings(); }
    void TearDown() override {
        m_machine.CloseMachinePort();
        ResetRunSettings();
    }

    // Starts the emulator and opens the line to it; the machine answered ready.
    void Connect(machinesim::Options options = {}) {
        ASSERT_NO_FATAL_FAILURE(StartEmulator(options));
        ASSERT_TRUE(m_machine.OpenMachinePort()) << m_machine.LastOpenError();
        m_window.machineReady = true;
    }

    // Resume points go to the test's own folder, read when the control is made.
    bool m_stateHome = setenv("XDG_STATE_HOME", m_dir.File("state").c_str(), 1) == 0;
    CommPort m_commPort;
    CMachinePort m_machine{m_commPort};
    Window m_window{m_machine};
};

} // namespace controltest
