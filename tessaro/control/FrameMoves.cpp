// Frame movements outside a run: "Middle" and "Edge" (go home, then the
// positioning move), "Trace" (the design's bounding rectangle), the wait for
// the machine to report each movement finished, and the line lost on the way.
#include "control/RunControl.h"

#include "link/LinkTiming.h"
#include "link/MachineProtocol.h"
#include "link/MovePacket.h"
#include "link/PacketSending.h"
#include "run/AckBudget.h"
#include "run/RunSettings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

// A frame movement waited for this long gets a notice; it is updated at the
// second pace. The window handles its events at the third pace throughout,
// so that it answers (a repaint, the window manager's ping) during every wait.
constexpr std::chrono::seconds FRAME_NOTICE_AFTER{3};
constexpr std::chrono::milliseconds FRAME_NOTICE_INTERVAL{250};
constexpr std::chrono::milliseconds FRAME_EVENTS_INTERVAL{50};

// The length of a trace or positioning move: its larger component.
std::int32_t MoveLength(std::int32_t dx, std::int32_t dy) {
    const std::int64_t x = std::llabs(static_cast<std::int64_t>(dx));
    const std::int64_t y = std::llabs(static_cast<std::int64_t>(dy));
    return static_cast<std::int32_t>(x > y ? x : y);
}

// A frame movement as the recorder hears it: it starts, and once the
// control is done with it the frame stands, or may still be moving (the
// operator stopped waiting).
class FrameMovement {
public:
    FrameMovement(RunRecorder& recorder, const bool& mayBeMoving)
        : m_recorder(recorder), m_mayBeMoving(mayBeMoving) {
        m_recorder.FrameMoving(true);
    }
    ~FrameMovement() { m_recorder.FrameMoving(m_mayBeMoving); }
    FrameMovement(const FrameMovement&) = delete;
    FrameMovement& operator=(const FrameMovement&) = delete;

private:
    RunRecorder& m_recorder;
    const bool& m_mayBeMoving;
};

} // namespace

// The queue is emptied before the movement is asked for (SendFrameMove,
// PositionFrame), not here: a machine that answers before the wait begins
// (a short move, or this thread held up after the send) would otherwise have
// its answer thrown away and be reported as silent.
AckResult CRunControl::WaitForAck(std::int32_t n) {
    RxQueue& queue = m_port.Queue();
    std::this_thread::sleep_for(ACK_START_PAUSE);
    m_reply = 0;
    const std::int32_t budget = AckPollBudget(n, static_cast<std::int32_t>(m_setupAction));
    const auto started = std::chrono::steady_clock::now();
    auto noticeAt = started;
    auto eventsAt = started;
    // Made only for a long wait: the frame is still moving, or the machine
    // is silent; the budget decides when the error dialog comes.
    std::unique_ptr<RunWaitNotice> notice;
    for (std::int32_t poll = 0; poll < budget; ++poll) {
        std::this_thread::sleep_for(ACK_POLL_PAUSE);
        const auto now = std::chrono::steady_clock::now();
        if (now - eventsAt >= FRAME_EVENTS_INTERVAL) {
            eventsAt = now;
            m_window.KeepScreenAlive();
        }
        if (now - started >= FRAME_NOTICE_AFTER && now - noticeAt >= FRAME_NOTICE_INTERVAL) {
            noticeAt = now;
            if (!notice)
                notice = m_window.OpenWaitNotice("Stop waiting");
            char text[160];
            std::snprintf(
                text, sizeof text, "Waiting for the machine to finish moving the frame\u2026 %ld s",
                static_cast<long>(
                    std::chrono::duration_cast<std::chrono::seconds>(now - started).count()));
            notice->Show(text);
            if (notice->Pressed()) {
                // The machine was not told anything: its frame goes on to
                // where it was sent, and says so when it gets there.
                m_frameMayBeMoving = true;
                m_window.ShowMachineState(MachineState::FrameMoving);
                return AckResult::Stopped;
            }
        }
        queue.Pop(m_reply);
        if (m_reply == RPL_STOPPED)
            return AckResult::Stopped;
        if (m_reply == RPL_MOVE_DONE) {
            m_frameMayBeMoving = false;
            std::this_thread::sleep_for(ACK_DONE_PAUSE);
            return AckResult::Done;
        }
        // A line that hung up will not answer: no need to wait out the budget.
        if (!m_port.IsConnected() && queue.Count() == 0)
            break;
    }
    m_recorder.MachineAnswered(false);
    m_commError = {380, " ", "Press the 'Rester' key."}; // line 1: one space
    OnCommError();
    return AckResult::Stopped;
}

// One move of the frame outside a run. False when it could not be sent: a
// move beyond what a packet carries is explained, a lost line reported.
bool CRunControl::SendFrameMove(std::int32_t dx, std::int32_t dy) {
    if (!BuildMovePacket(dx, dy, MOVE_PLAIN, 0, true)) {
        m_window.ShowOperatorMessage("This frame movement is longer than the machine takes in one "
                                     "move (655.35 mm on an axis).",
                                     OperatorMessageKind::Warning);
        return false;
    }
    m_port.Queue().Clear();
    if (!SendMovePacket(m_port, dx, dy, MOVE_PLAIN, 0, true)) {
        m_recorder.MachineAnswered(false);
        ReportLostLine();
        return false;
    }
    return true;
}

void CRunControl::PositionFrame(std::int32_t offsetX, std::int32_t offsetY, const char* where) {
    // The set-up dialog's image must not stay on the screen while the frame moves.
    m_window.RefreshViewNow();
    const FrameMovement movement(m_recorder, m_frameMayBeMoving);
    m_window.SetStatusBarText("The frame goes to its reference position\u2026");
    m_port.Queue().Clear();
    m_port.SendByte(CMD_GO_HOME);
    std::this_thread::sleep_for(GO_HOME_PAUSE);
    if (WaitForAck(GO_HOME_ACK_LENGTH) != AckResult::Done)
        return;
    const std::int32_t n = MoveLength(offsetX, offsetY);
    m_setupAction = SetupAction::Exit;
    m_window.SetStatusBarText(std::string("The frame moves to the ") + where + " position\u2026");
    if (!SendFrameMove(offsetX, offsetY))
        return;
    WaitForAck(n);
}

void CRunControl::TraceDesign(const DesignSession& session) {
    const DesignStatistics& s = session.stats;
    m_window.RefreshViewNow();
    const FrameMovement movement(m_recorder, m_frameMayBeMoving);
    // The bounding rectangle from the origin and back to it.
    const std::int32_t moves[7][2] = {
        {s.minX, 0},          {0, s.minY},  {s.maxX - s.minX, 0}, {0, s.maxY - s.minY},
        {s.minX - s.maxX, 0}, {0, -s.maxY}, {-s.minX, 0},
    };
    for (const auto& move : moves) {
        if (!SendFrameMove(move[0], move[1]))
            return;
        const std::int32_t length = MoveLength(move[0], move[1]);
        char text[96];
        std::snprintf(text, sizeof text, "  Trace Move count:%6ld    ", static_cast<long>(length));
        m_window.SetStatusBarText(text);
        if (WaitForAck(length) != AckResult::Done)
            return;
    }
}

// A hang-up, or a port that stopped taking bytes: the communication error
// dialog, which resets the port.
void CRunControl::ReportLostLine() {
    m_window.ShowMachineState(MachineState::LineLost);
    m_commError = {380, "The line to the machine was lost.", "Press the 'Rester' key."};
    OnCommError();
}

// The operator is told where the run stopped and how to go on; the port is
// opened again at once, so that SEND finds the line as soon as it answers.
void CRunControl::ReportLineLostInRun(const DesignSession& session, std::int32_t sequin,
                                      std::int32_t total) {
    m_window.ShowMachineState(MachineState::LineLost);
    std::string text = "The line to the machine was lost at sequin " + std::to_string(sequin) +
                       " of " + std::to_string(total) +
                       ".\nCheck the cable and that the machine is switched on and shows its "
                       "ready state.\n";
    text += session.resumeKeyOk
                ? "Then press SEND: it offers to resume the run where the machine stopped."
                : "Then press SEND to send the design again.";
    m_window.ShowOperatorMessage(text, OperatorMessageKind::Warning);
    ResetMachinePort();
}

// Whichever button closed the dialog, the port is reset; nothing is sent.
void CRunControl::OnCommError() {
    m_window.ShowCommErrorDialog(m_commError);
    ResetMachinePort();
}

void CRunControl::ResetMachinePort() {
    m_window.ReopenMachinePort();
}
