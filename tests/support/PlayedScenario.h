// A run scenario played at a test's window, held against what the scenario
// says: every byte the emulator received, the dialogs, message boxes and
// wait notices the window showed, the machine-state pane and the marks.
// Each test names the dialogs and buttons its own way.
#pragma once

#include "RunScenarios.h"

#include "machine-sim/MachineSim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runtest {

// How a test's window names the scenario's dialogs.
template <typename Kind> struct DialogNames {
    Kind preferences, setup, repeat, workEnd, commError;

    Kind operator()(RunDialog dialog) const {
        switch (dialog) {
        case RunDialog::Preferences:
            return preferences;
        case RunDialog::Setup:
            return setup;
        case RunDialog::Repeat:
            return repeat;
        case RunDialog::WorkEnd:
            return workEnd;
        case RunDialog::CommError:
            break;
        }
        return commError;
    }
};

// How a test's set-up dialog names the operator's buttons.
template <typename Code> struct SetupButtons {
    Code exit, send, edge, middle, trace;

    Code operator()(SetupAnswer::Button button) const {
        switch (button) {
        case SetupAnswer::Button::Send:
            return send;
        case SetupAnswer::Button::Edge:
            return edge;
        case SetupAnswer::Button::Middle:
            return middle;
        case SetupAnswer::Button::Trace:
            return trace;
        case SetupAnswer::Button::Exit:
            break;
        }
        return exit;
    }
};

// What the window showed once the run control was done with the design.
template <typename Kind> struct ShownRun {
    const std::vector<Kind>& dialogs;         // in order
    const std::vector<std::string>& messages; // message boxes
    const std::vector<std::string>& notices;  // wait notices
    std::optional<std::string> machineState;  // the pane at the end; none when it showed none
    std::int32_t marks = 0;                   // marks the last pass counted
};

// Waits until the emulator has received as many bytes as the scenario
// says, then expects them and what the window showed to be the scenario's.
template <typename Kind>
void ExpectPlayedAsWritten(const RunScenario& scenario, machinesim::MachineSim& sim,
                           const ShownRun<Kind>& shown, const DialogNames<Kind>& kindOf) {
    const std::size_t size = scenario.received.size();
    EXPECT_TRUE(
        sim.waitFor([size](const machinesim::SimState& s) { return s.received.size() >= size; },
                    std::chrono::seconds(5)));
    EXPECT_EQ(sim.received(), scenario.received);
    std::vector<Kind> dialogs;
    for (RunDialog dialog : scenario.dialogs)
        dialogs.push_back(kindOf(dialog));
    EXPECT_EQ(shown.dialogs, dialogs);
    ASSERT_EQ(static_cast<int>(shown.messages.size()), scenario.operatorMessages);
    if (!scenario.messageHas.empty()) {
        EXPECT_NE(shown.messages[0].find(scenario.messageHas), std::string::npos)
            << shown.messages[0];
    }
    if (!scenario.noticeHas.empty()) {
        ASSERT_FALSE(shown.notices.empty());
        EXPECT_NE(shown.notices[0].find(scenario.noticeHas), std::string::npos) << shown.notices[0];
    }
    if (!scenario.machineState.empty()) {
        ASSERT_TRUE(shown.machineState.has_value());
        EXPECT_EQ(*shown.machineState, scenario.machineState);
    }
    if (scenario.marks >= 0) {
        EXPECT_EQ(shown.marks, scenario.marks);
    }
}

} // namespace runtest
