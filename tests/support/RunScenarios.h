// Runs of the run control as scenarios, each run the same way against the
// window-free test window and against the real window on a virtual display:
// the design, what the operator answers, how the machine behaves, every
// byte the machine must receive (from the hand-worked fixtures) and the
// dialogs the operator must see.
#pragma once

#include "TestFiles.h"

#include "machine-sim/MachineSim.h"

#include <ostream>
#include <string>
#include <vector>

namespace runtest {

enum class RunDialog { Preferences, Setup, Repeat, WorkEnd, CommError };

// What the operator does in one Design set-up dialog.
struct SetupAnswer {
    enum class Button { Exit, Send, Edge, Middle, Trace };
    Button button = Button::Exit;
    bool simulation = false; // the "Simulation" check box ticked first
};

struct RunScenario {
    std::string name;
    Bytes design; // a compiled design
    // The emulator. One whose status query is not answered with 19 counts
    // as ready at the start all the same, as if it had changed since.
    machinesim::Options machine;
    // Each set-up dialog in turn; those after the list are closed with EXIT.
    std::vector<SetupAnswer> setup;
    // Each "Transfer completed" in turn: true closes it with Escape (run
    // again); those after the list are closed with EXIT.
    std::vector<bool> runAgain;
    // "Abort run" is pressed when the wait notice shows.
    bool abortAtNotice = false;

    Bytes received;                 // every byte the emulator received, in order
    std::vector<RunDialog> dialogs; // the dialogs shown, in order
    int operatorMessages = 0;       // message boxes
    std::string messageHas;         // words the first message box holds
    std::string noticeHas;          // words the first wait notice holds
    std::string machineState;       // the machine-state pane at the end, if set
    std::int32_t marks = -1;        // marks the last pass counted, if set
};

const std::vector<RunScenario>& RunScenarios();

// A failing scenario is named by its name in the test's output.
void PrintTo(const RunScenario& scenario, std::ostream* out);

} // namespace runtest
