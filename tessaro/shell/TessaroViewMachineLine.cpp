// The Machine line command: the operator chooses the machine's serial line in
// the window. A line is kept only once it opened and the machine answered
// ready on it; until then the line before stays. A kept line is written to
// the configuration for the next start; where --port or TESSARO_PORT choose
// another, it serves this session and those still win at the next start.
#include "shell/TessaroView.h"

#include "dialogs/MachineLine.h"
#include "link/MachinePort.h"
#include "link/MachineProtocol.h"
#include "platform/config/ConfigPaths.h"
#include "platform/config/MachineLineFile.h"
#include "platform/serial/PortNames.h"
#include "platform/serial/SerialLines.h"

namespace {

bool SetInThisSession(const platform::PortDevice& device) {
    return device.source == platform::PortDeviceSource::CommandLine ||
           device.source == platform::PortDeviceSource::Environment;
}

// Why the line in use does not serve the machine, as far as the view knows
// it: the open's failure or the line's warning, a hang-up, or a machine that
// did not answer ready.
std::string LineExplanation(CTessaroView& view, const platform::PortDevice& device) {
    CMachinePort& machine = view.MachinePort();
    std::string text = machine.PortReport(machine.IsConnected());
    if (!text.empty())
        return text;
    if (!machine.IsConnected() && machine.Port().HasHungUp())
        return "the machine's line " + device.path +
               " hung up (the adapter was unplugged or the emulator ended); choose it again "
               "once it is back, or choose another";
    if (!machine.IsConnected())
        return "the machine's line " + device.path + " is not open";
    if (view.m_bMachineReady != 0)
        return {};
    if (view.m_reply == RPL_PROGRAM_MISMATCH)
        return "the machine on " + device.path +
               " answers, but runs a program that does not match this software";
    return "the machine's line " + device.path +
           " is open, but no machine answered the status query on it: check that the machine "
           "is switched on and that its cable is on this line, or choose another";
}

MachineLineAttempt OpenChosenLine(CTessaroView& view, const std::string& path,
                                  std::string& sessionNote) {
    MachineLineAttempt attempt;
    const std::string before = platform::SessionPortDevice();
    // Close, open, status query and report, as Initialize does, on the
    // chosen line whatever would choose the line otherwise.
    platform::SetSessionPortDevice(path);
    view.OnInitialize();
    attempt.current = platform::ResolvePortName(MACHINE_PORT_NAME);
    attempt.explanation = LineExplanation(view, attempt.current);
    if (!attempt.explanation.empty()) {
        // Not kept: the line in use before is opened again.
        platform::SetSessionPortDevice(before);
        view.OnInitialize();
        attempt.current = platform::ResolvePortName(MACHINE_PORT_NAME);
        attempt.explanation += "\n\n" + path + " is not kept: the line in use before, " +
                               attempt.current.path + ", stays.";
        return attempt;
    }
    std::string keepError;
    const bool kept =
        platform::WriteMachineLineChoice(platform::MachineLinePath(), path, keepError);
    platform::SetRememberedPortDevice(path);
    platform::SetSessionPortDevice("");
    const platform::PortDevice atNextStart = platform::ResolvePortName(MACHINE_PORT_NAME);
    if (SetInThisSession(atNextStart)) {
        platform::SetSessionPortDevice(path);
        attempt.current = platform::ResolvePortName(MACHINE_PORT_NAME);
        sessionNote = "The machine's line " + path +
                      " is open for this session. At the next start " +
                      (atNextStart.source == platform::PortDeviceSource::CommandLine
                           ? std::string("--port")
                           : std::string("TESSARO_PORT")) +
                      " still chooses " + atNextStart.path + ".";
    } else {
        attempt.current = atNextStart;
    }
    if (!kept) {
        if (!attempt.explanation.empty())
            attempt.explanation += "\n\n";
        attempt.explanation += "The choice is not kept for the next start: " + keepError;
    }
    attempt.done = attempt.explanation.empty();
    return attempt;
}

} // namespace

void CTessaroView::OnMachineLine() {
    CMachineLine::Situation situation;
    situation.lines = platform::ListSerialLines(MACHINE_BAUD_RATE);
    situation.current = platform::ResolvePortName(MACHINE_PORT_NAME);
    situation.explanation = LineExplanation(*this, situation.current);
    std::string sessionNote;
    CMachineLine dialog(std::move(situation), [this, &sessionNote](const std::string& path) {
        return OpenChosenLine(*this, path, sessionNote);
    });
    dialog.DoModal();
    if (!sessionNote.empty())
        ShowOperatorMessage(sessionNote, OperatorMessageKind::Information);
}
