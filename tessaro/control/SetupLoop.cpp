// The pass loop of a loaded design and the Design set-up loop between its
// passes: SEND, Machine setting, Repeat setting, Trace, Middle, Edge, EXIT.
#include "control/RunControl.h"

#include "design/CompiledDesign.h"
#include "link/LinkTiming.h"
#include "link/MachineProtocol.h"
#include "link/MachineStatus.h"
#include "link/PacketSending.h"
#include "platform/process/TerminationSignals.h"
#include "run/RepeatStep.h"
#include "run/RunPlan.h"
#include "run/RunSettings.h"
#include "run/RunSettingsBlock.h"

void CRunControl::RunDesignLoop(DesignSession& session) {
    session.mode = PassMode::Preview;
    for (;;) {
        const PassEnd end =
            session.mode == PassMode::Run ? RunMachinePass(session) : RunPreviewPass(session);
        if (end == PassEnd::Failed || end == PassEnd::Close) {
            CloseDesign(session);
            return;
        }
        if (end == PassEnd::RunAgain) {
            session.mode = PassMode::Preview;
            g_simulation = 0;
            continue;
        }
        // The set-up loop: after a preview, an aborted run, a positioning or a trace.
        bool nextPass = false;
        while (!nextPass) {
            // Asked to end (a run keeps its point first): closed as EXIT does.
            if (platform::TerminationSignal() != 0) {
                CloseDesign(session);
                return;
            }
            m_window.SetStatusBarText(RunStatusText());
            m_setupAction = m_window.OnDesignSetup(RepeatRefusal(session));
            switch (m_setupAction) {
            case SetupAction::Send:
                nextPass = StartRun(session);
                break;
            case SetupAction::Machine:
                if (!ApplyMachineSetting(session)) {
                    CloseDesign(session);
                    return;
                }
                nextPass = true;
                break;
            case SetupAction::Repeat:
                if (!ApplyRepeatSetting(session))
                    return;
                nextPass = true;
                break;
            case SetupAction::Trace:
                TraceDesign(session);
                break;
            case SetupAction::Middle:
                PositionFrame(session.stats.middleOffsetX, session.stats.middleOffsetY, "middle");
                break;
            case SetupAction::Edge:
                PositionFrame(session.stats.edgeOffsetX, session.stats.edgeOffsetY, "edge");
                break;
            default:
                CloseDesign(session);
                return;
            }
        }
    }
}

// SEND: true when a run pass follows, false to show the set-up dialog again.
bool CRunControl::StartRun(DesignSession& session) {
    m_bStartMarked = 1;
    g_currentSize = g_unitSize[0];
    m_window.BlockOperatorInput(true);
    if (session.stats.unitWrapBlocked) {
        // The unit cycle would have to go on with unit 1, which is sized None.
        m_window.ShowOperatorMessage(
            "The design cannot be sent: a colour change leads back to unit 1, which is "
            "set to None.\nChoose a sequin size for unit 1 in Machine setting.",
            OperatorMessageKind::Warning);
        return false;
    }
    if (g_unitSize[0] == SIZE_NONE &&
        !m_window.AskOperator("Unit 1 is set to None, and the design's first colour block is "
                              "worked by unit 1: its moves are sent, but unit 1 has no sequin "
                              "size.\nSend the design all the same?"))
        return false;
    if (g_simulation == 0) {
        // The transfer is planned first, so that its settings block counts
        // exactly the moves it will send, whatever an earlier run left.
        const DesignResult planned =
            OutlineRun(session.file.Get(), true, session.speed, session.plan);
        if (!planned.ok) {
            ShowDesignError(session.path, planned.Describe());
            return false;
        }
        // A run of this design that stopped early may be taken up again.
        if (AskToResume(session, session.plan) == ResumeDecision::Cancel)
            return false;
        // A line that hung up (a cable pulled, a machine restarted) is
        // opened again: it serves as soon as it answers.
        if (!m_port.IsConnected())
            ResetMachinePort();
        // A frame whose move the operator stopped waiting for may have
        // finished it since: its RPL_MOVE_DONE is in the queue.
        if (m_frameMayBeMoving) {
            std::uint8_t b = 0;
            while (m_port.Queue().Pop(b))
                if (b == RPL_MOVE_DONE)
                    m_frameMayBeMoving = false;
        }
        m_reply = QueryMachineStatus(m_port, STATUS_PAUSE_BEFORE_RUN);
        if (m_reply == RPL_READY)
            m_frameMayBeMoving = false;
        m_window.ShowMachineState(m_frameMayBeMoving ? MachineState::FrameMoving
                                                     : MachineStateFromReply(m_reply));
        m_recorder.FrameMoving(m_frameMayBeMoving);
        m_recorder.MachineAnswered(m_reply == RPL_READY);
        if (m_reply != RPL_READY && m_frameMayBeMoving) {
            m_window.ShowOperatorMessage(
                "The machine is still finishing a frame movement, so nothing was sent.\n"
                "Wait until the frame stands still, then press SEND again.",
                OperatorMessageKind::Information);
            return false;
        }
        if (m_reply != RPL_READY) {
            m_window.ShowOperatorMessage(
                "The machine did not answer that it is ready, so nothing was sent.\n"
                "Check that the machine is switched on and shows its ready state, and that "
                "the cable is plugged in; then press SEND again.",
                OperatorMessageKind::Warning);
            return false;
        }
        if (!SendSettingsBlock(m_port, SettingsBlockFromRunSettings(session.plan.MoveCount()))) {
            m_recorder.MachineAnswered(false);
            ReportLostLine();
            return false;
        }
    }
    session.mode = PassMode::Run;
    return true;
}

// Why the repeat step cannot rebuild this design; empty when it can.
std::string CRunControl::RepeatRefusal(const DesignSession& session) {
    if (!session.readOnly)
        return {};
    return "The repeat arrangement cannot be made: the design " + session.path +
           " cannot be written.";
}

// The System Preferences, the settings written into the header, and the
// design read again; a new preview follows. False when the design must close.
bool CRunControl::ApplyMachineSetting(DesignSession& session) {
    m_window.OnMachine();
    ForgetResumePoint(session);
    if (!RewriteHeader(session, REWRITE_LAST_SLOT_MACHINE_SETTING))
        return false;
    BlackenView();
    if (!ReadLoadedDesign(session))
        return false;
    session.mode = PassMode::Preview;
    return true;
}

// The Repeat setting dialog and the repeat step, then the design loaded
// again as it now is; a new preview follows. False when it cannot be loaded
// again (the operator has been told why; the file is closed).
bool CRunControl::ApplyRepeatSetting(DesignSession& session) {
    m_window.OnRepeat();
    if (session.readOnly) {
        m_window.ShowOperatorMessage(RepeatRefusal(session), OperatorMessageKind::Warning);
        session.mode = PassMode::Preview;
        return true;
    }
    ForgetResumePoint(session);
    const RepeatResult repeated = RunRepeatStep(
        session.path, RepeatInputsFromRunSettings(session.stats.colourBlocks, session.recordCount));
    if (!repeated.result.ok) {
        // The design on disk is as it was; the operator is told why.
        std::string text = "The repeat arrangement cannot be made:\n";
        text.append(repeated.Describe());
        m_window.ShowOperatorMessage(text, OperatorMessageKind::Error);
    }
    BlackenView();
    if (!LoadDesignFile(session)) {
        session.file.Reset();
        return false;
    }
    session.mode = PassMode::Preview;
    return true;
}

bool CRunControl::RewriteHeader(DesignSession& session, int lastSlot) {
    // A design that cannot be written keeps its stored settings; the
    // operator was told so when it was loaded.
    if (session.readOnly)
        return true;
    const DesignResult result = RewriteSettingsSlots(
        session.file.Get(), DesignHeaderFromSettings(session.marker, session.recordCount),
        lastSlot);
    if (result.ok)
        return true;
    std::string text = "The settings cannot be stored in the design ";
    text.append(session.path).append(":\n").append(result.Describe());
    m_window.ShowOperatorMessage(text, OperatorMessageKind::Error);
    return false;
}

void CRunControl::CloseDesign(DesignSession& session) {
    if (!session.file.IsOpen())
        return;
    RewriteHeader(session, REWRITE_LAST_SLOT_CLOSE);
    if (!session.file.Close()) {
        std::string text = "The design ";
        text.append(session.path).append(" could not be closed cleanly.");
        m_window.ShowOperatorMessage(text, OperatorMessageKind::Error);
    }
}
