// Frame movements outside a run: "Middle" and "Edge" (go home, then the
// positioning move), "Trace" (the design's bounding rectangle), and the wait
// for the machine to report each movement finished.
#include "shell/TessaroView.h"

#include "run/AckBudget.h"
#include "shell/DesignSession.h"
#include "platform/window/InputBlock.h"
#include "link/LinkTiming.h"
#include "link/MachineProtocol.h"
#include "platform/dialog/MessageBox.h"
#include "link/MovePacket.h"
#include "link/PacketSending.h"
#include "run/RunSettings.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// The length of a trace or positioning move: its larger component.
std::int32_t MoveLength(std::int32_t dx, std::int32_t dy) {
    const std::int64_t x = std::llabs(static_cast<std::int64_t>(dx));
    const std::int64_t y = std::llabs(static_cast<std::int64_t>(dy));
    return static_cast<std::int32_t>(x > y ? x : y);
}

} // namespace

// The queue is emptied before the movement is asked for (SendFrameMove,
// PositionFrame), not here: a machine that answers before the wait begins
// (a short move, or this thread held up after the send) would otherwise have
// its answer thrown away and be reported as silent.
int CTessaroView::WaitForAck(std::int32_t n) {
    RxQueue& queue = m_port.Queue();
    std::this_thread::sleep_for(ACK_START_PAUSE);
    m_reply = 0;
    const std::int32_t budget = AckPollBudget(n, g_setupAction);
    for (std::int32_t poll = 0; poll < budget; ++poll) {
        std::this_thread::sleep_for(ACK_POLL_PAUSE);
        queue.Pop(m_reply);
        if (m_reply == RPL_STOPPED)
            return 1;
        if (m_reply == RPL_MOVE_DONE) {
            std::this_thread::sleep_for(ACK_DONE_PAUSE);
            return 0;
        }
        // A line that hung up will not answer: no need to wait out the budget.
        if (!m_port.IsConnected() && queue.Count() == 0)
            break;
    }
    g_commErrorLine1.assign(1, ' '); // one space
    g_commErrorLine2 = "Press the 'Rester' key.";
    g_commErrorCode = 380;
    OnCommError();
    return 1;
}

// One move of the frame outside a run. False when it could not be sent: a
// move beyond what a packet carries is explained, a lost line reported.
bool CTessaroView::SendFrameMove(std::int32_t dx, std::int32_t dy) {
    if (!BuildMovePacket(dx, dy, MOVE_PLAIN, 0, true)) {
        ShowOperatorMessage("This frame movement is longer than the machine takes in one move "
                            "(655.35 mm on an axis).",
                            MessageBoxIcon::Warning);
        return false;
    }
    m_port.Queue().Clear();
    if (!SendMovePacket(m_port, dx, dy, MOVE_PLAIN, 0, true)) {
        ReportLostLine();
        return false;
    }
    return true;
}

void CTessaroView::PositionFrame(std::int32_t offsetX, std::int32_t offsetY) {
    m_port.Queue().Clear();
    SendByte(CMD_GO_HOME);
    std::this_thread::sleep_for(GO_HOME_PAUSE);
    if (WaitForAck(GO_HOME_ACK_LENGTH) != 0)
        return;
    const std::int32_t n = MoveLength(offsetX, offsetY);
    g_setupAction = SETUP_EXIT;
    if (!SendFrameMove(offsetX, offsetY))
        return;
    WaitForAck(n);
}

void CTessaroView::TraceDesign(const DesignSession& session) {
    const DesignStatistics& s = session.stats;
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
        SetStatusBarText(text);
        if (WaitForAck(length) != 0)
            return;
    }
}
