#include "RunScenarios.h"

#include "RunTestDesigns.h"
#include "StitchBuilders.h"

#include <initializer_list>

namespace runtest {

namespace {

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The first `packets` packets of a run's bytes, after its settings block.
Bytes FirstPackets(const Bytes& run, std::size_t packets) {
    return Bytes(run.begin(), run.begin() + 19 + 7 * packets);
}

const Bytes QUERY = {0x21};
const Bytes WORK_END = {0x8C};

using Button = SetupAnswer::Button;
using enum RunDialog;

std::vector<RunScenario> Build() {
    std::vector<RunScenario> all;
    RunScenario s;

    s = {};
    s.name = "BoxIsSentAndExitEndsIt";
    s.design = BoxDesign();
    s.setup = {{Button::Send}};
    s.received = Joined({QUERY, BoxRun()});
    s.dialogs = {Preferences, Setup, WorkEnd};
    s.machineState = "Machine: connected";
    all.push_back(s);

    // The second run starts from the speed the first ended at; its first
    // move goes out at the top again, so both are the same bytes.
    s = {};
    s.name = "SpeedDesignIsSentTwice";
    s.design = SpeedDesign();
    s.setup = {{Button::Send}, {Button::Send}};
    s.runAgain = {true};
    s.received = Joined({QUERY, SpeedRun(), QUERY, SpeedRun()});
    s.dialogs = {Preferences, Setup, WorkEnd, Setup, WorkEnd};
    all.push_back(s);

    s = {};
    s.name = "CountAbove255";
    s.design = LongDesign();
    s.setup = {{Button::Send}};
    s.received = Joined({QUERY, LongRun()});
    s.dialogs = {Preferences, Setup, WorkEnd};
    all.push_back(s);

    s = {};
    s.name = "SimulationSendsOnlyTheClosingByte";
    s.design = BoxDesign();
    s.setup = {{Button::Send, true}};
    s.received = WORK_END;
    s.dialogs = {Preferences, Setup, WorkEnd};
    s.marks = 5; // every record but the end, the first one included
    all.push_back(s);

    s = {};
    s.name = "MiddleEdgeAndTraceMoveTheFrame";
    s.design = BoxDesign();
    s.setup = {{Button::Middle}, {Button::Edge}, {Button::Trace}};
    s.received = Joined({BoxMiddle(), BoxEdge(), BoxTrace()});
    s.dialogs = {Preferences, Setup, Setup, Setup, Setup};
    all.push_back(s);

    // 177 for the second trace move: the trace ends there.
    s = {};
    s.name = "StoppedMachineEndsTheTrace";
    s.design = BoxDesign();
    s.machine.stopOnMovement = 2;
    s.setup = {{Button::Trace}};
    const Bytes trace = BoxTrace();
    s.received = Bytes(trace.begin(), trace.begin() + 14);
    s.dialogs = {Preferences, Setup, Setup};
    all.push_back(s);

    // No answer to a trace move: the communication error dialog after the
    // wait's budget, and the set-up dialog again.
    s = {};
    s.name = "SilentFrameMoveGetsTheErrorDialog";
    s.design = BoxDesign();
    s.machine.noAck = true;
    s.setup = {{Button::Trace}};
    s.received = Bytes(trace.begin(), trace.begin() + 7);
    s.dialogs = {Preferences, Setup, CommError, Setup};
    all.push_back(s);

    // A machine that does not answer 19 at SEND gets no settings block, and
    // the machine-state pane says what the answer was.
    const struct {
        const char* name;
        machinesim::StatusReply reply;
        const char* state;
    } notReady[] = {{"SilentMachineGetsNoSettingsBlock", machinesim::StatusReply::Silent,
                     "Machine: not connected"},
                    {"OtherProgramGetsNoSettingsBlock", machinesim::StatusReply::Mismatch,
                     "Machine: other program"}};
    for (const auto& n : notReady) {
        s = {};
        s.name = n.name;
        s.design = BoxDesign();
        s.machine.status = n.reply;
        s.setup = {{Button::Send}};
        s.received = QUERY;
        s.dialogs = {Preferences, Setup, Setup};
        s.operatorMessages = 1;
        s.messageHas = "did not answer";
        s.machineState = n.state;
        all.push_back(s);
    }

    // Units 1 and 2 sized None (5): the colour change would have to wrap to
    // unit 1. SEND refuses before anything goes out.
    s = {};
    s.name = "ColourChangeToUnitOneSizedNoneIsRefusedAtSend";
    {
        DesignHeader header = FreshDesignHeader(0);
        header.unitSize[0] = 5;
        header.unitSize[1] = 5;
        CompiledBuilder design(header);
        design.Origin().Move(10, 10).ColorChange(20, 0).Move(5, 5).End();
        s.design = design.Data();
    }
    s.setup = {{Button::Send}};
    s.dialogs = {Preferences, Setup, Setup};
    s.operatorMessages = 1;
    s.messageHas = "unit 1";
    all.push_back(s);

    // No 27 after the fifth packet: the notice, "Abort run", the set-up
    // dialog again and nothing more on the line.
    s = {};
    s.name = "MachineThatStopsSendingReadyCanBeLeft";
    s.design = SpeedDesign();
    s.machine.stopReadyAfter = 5;
    s.setup = {{Button::Send}};
    s.abortAtNotice = true;
    s.received = Joined({QUERY, FirstPackets(SpeedRun(), 5)});
    s.dialogs = {Preferences, Setup, Setup};
    s.noticeHas = "5 of";
    s.marks = 5; // the screen caught up with the machine before the notice
    all.push_back(s);

    return all;
}

} // namespace

void PrintTo(const RunScenario& scenario, std::ostream* out) {
    *out << scenario.name;
}

const std::vector<RunScenario>& RunScenarios() {
    static const std::vector<RunScenario> scenarios = Build();
    return scenarios;
}

} // namespace runtest
