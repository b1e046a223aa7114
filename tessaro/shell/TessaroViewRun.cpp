// The pass loop of a loaded design: preview passes that draw it, run passes
// that send it to the machine packet by packet (or simulate it), and the
// Design set-up loop between them. What each record means is decided by the
// run library's pass stepper; this file adds drawing, waiting, sending and
// the dialogs.
#include "shell/TessaroView.h"

#include "design/CompiledDesign.h"
#include "shell/DesignSession.h"
#include "platform/window/InputBlock.h"
#include "link/LinkTiming.h"
#include "link/MachineProtocol.h"
#include "link/MachineStatus.h"
#include "platform/dialog/MessageBox.h"
#include "link/PacketSending.h"
#include "run/PlotFit.h"
#include "drawing/PreviewPass.h"
#include "run/RepeatStep.h"
#include "run/RunSettings.h"
#include "run/RunSettingsBlock.h"
#include "platform/window/ScreenInfo.h"
#include "drawing/SequinDrawing.h"
#include "platform/window/UiRefresh.h"
#include "platform/window/WaitNotice.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

namespace {

// Simulation draws a record every SIMULATION_OUTER x SIMULATION_INNER empty iterations.
constexpr int SIMULATION_OUTER = 500;
constexpr int SIMULATION_INNER = 5000;
// Placing the plot at the start of a run.
constexpr std::chrono::milliseconds RUN_START_PAUSE{1};
// How long the machine may stay silent before the operator is offered a way out.
constexpr std::chrono::seconds READY_NOTICE_AFTER{3};
// The status bar's count during a run: a relayout of the bar is costly, and
// a person reads a few changes a second.
constexpr std::chrono::milliseconds STATUS_TEXT_INTERVAL{200};

void SimulationSpin() {
    for (int outer = 0; outer < SIMULATION_OUTER; ++outer) {
        volatile int counter = 0;
        while (counter < SIMULATION_INNER)
            counter = counter + 1;
    }
}

} // namespace

std::string CTessaroView::RunStatusText() const {
    char text[512];
    std::snprintf(text, sizeof text, "File name: %s              Stitch count:%6ld    ",
                  g_designFileName.c_str(), static_cast<long>(m_stitchCount));
    return text;
}

void CTessaroView::RunDesignLoop(DesignSession& session) {
    session.mode = PassMode::Preview;
    session.runJustStarted = false;
    for (;;) {
        const PassEnd end = RunPass(session);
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
            SetStatusBarText(RunStatusText());
            OnDesignSetup();
            switch (g_setupAction) {
            case SETUP_SEND:
                nextPass = StartRun(session);
                break;
            case SETUP_MACHINE:
                OnMachine();
                if (!RewriteHeader(session, REWRITE_LAST_SLOT_MACHINE_SETTING)) {
                    CloseDesign(session);
                    return;
                }
                BlackenView();
                if (!ReadLoadedDesign(session)) {
                    CloseDesign(session);
                    return;
                }
                session.mode = PassMode::Preview;
                nextPass = true;
                break;
            case SETUP_REPEAT: {
                OnRepeat();
                const RepeatResult repeated = RunRepeatStep(
                    session.path,
                    RepeatInputsFromRunSettings(session.stats.colourBlocks, session.recordCount));
                if (!repeated.result.ok) {
                    // The design on disk is as it was; the operator is told why.
                    std::string text = "The repeat arrangement cannot be made:\n";
                    text.append(repeated.Describe());
                    ShowOperatorMessage(text, MessageBoxIcon::Error);
                }
                BlackenView();
                if (!LoadDesignFile(session)) {
                    session.file.Reset();
                    return;
                }
                session.mode = PassMode::Preview;
                nextPass = true;
                break;
            }
            case SETUP_TRACE:
                TraceDesign(session);
                break;
            case SETUP_MIDDLE:
                PositionFrame(session.stats.middleOffsetX, session.stats.middleOffsetY);
                break;
            case SETUP_EDGE:
                PositionFrame(session.stats.edgeOffsetX, session.stats.edgeOffsetY);
                break;
            default:
                CloseDesign(session);
                return;
            }
        }
    }
}

// SEND: true when a run pass follows, false to show the set-up dialog again.
bool CTessaroView::StartRun(DesignSession& session) {
    m_bStartMarked = 1;
    g_currentSize = g_unitSize[0];
    platform::EnableWindow(this, true);
    platform::BlockInput(true);
    if (session.stats.unitWrapBlocked) {
        // The unit cycle would have to go on with unit 1, which is sized None.
        std::string text =
            "The design cannot be sent: a colour change leads back to unit 1, which is "
            "set to None.\nChoose a sequin size for unit 1 in Machine setting.";
        ShowOperatorMessage(text, MessageBoxIcon::Warning);
        return false;
    }
    if (g_simulation == 0) {
        m_reply = QueryMachineStatus(m_port, STATUS_PAUSE_BEFORE_RUN);
        if (m_reply != RPL_READY)
            return false;
        if (!SendSettingsBlock(m_port, SettingsBlockFromRunSettings(m_stitchCount))) {
            ReportLostLine();
            return false;
        }
    }
    session.mode = PassMode::Run;
    session.runJustStarted = true;
    return true;
}

// A hang-up, or a port that stopped taking bytes: the communication error
// dialog, which resets the port.
void CTessaroView::ReportLostLine() {
    g_commErrorLine1 = "The line to the machine was lost.";
    g_commErrorLine2 = "Press the 'Rester' key.";
    g_commErrorCode = 380;
    OnCommError();
}

// The ready wait of a run. A responsive machine is served at once; one that
// stays silent for a few seconds gets a notice with a way out, and the wait
// goes on meanwhile. False when the run must end (aborted, or the line lost:
// the lost line has been reported).
bool CTessaroView::WaitUntilMachineReady(DesignSession& session, int packetsSent) {
    const auto started = std::chrono::steady_clock::now();
    // Made only when the machine is slow: a prompt answer costs nothing.
    std::optional<platform::WaitNotice> notice;
    auto giveUp = [&] {
        if (std::chrono::steady_clock::now() - started < READY_NOTICE_AFTER)
            return false;
        char text[160];
        std::snprintf(text, sizeof text, "Waiting for the machine\u2026 %d of %ld sequins sent",
                      packetsSent, static_cast<long>(session.stats.moves));
        if (!notice)
            notice.emplace(this, "tessaro", "Abort run");
        notice->Show(text);
        platform::YieldForUiAndInput();
        return notice->Pressed();
    };
    const ReadyWaitResult waited = WaitForReadyByte(m_port, m_reply, giveUp);
    if (waited == ReadyWaitResult::Ready)
        return true;
    notice.reset();
    if (waited == ReadyWaitResult::Disconnected)
        ReportLostLine();
    return false;
}

CTessaroView::PassEnd CTessaroView::RunPass(DesignSession& session) {
    const bool run = session.mode == PassMode::Run;
    // Plot fit.
    m_stitchCount = 0;
    m_bStartMarked = 0;
    const PlotFit fit = FitDesignToPlot({m_plotLeft, m_plotRight, m_plotTop, m_plotBottom},
                                        {m_plotMinX, m_plotMaxX, m_plotMinY, m_plotMaxY});
    m_designSpanX = fit.spanX;
    m_designSpanY = fit.spanY;
    m_plotScale = fit.scale;
    m_plotX = fit.startX;
    m_plotY = fit.startY;
    // Pass resets.
    g_currentSize = g_unitSize[0];
    g_repeatCountX = g_repeatCountY = 1;
    g_repeatIntervalXIndex = g_repeatIntervalYIndex = 1;

    if (!run) {
        PlotState plot;
        const PreviewSettings settings{{m_plotLeft, m_plotRight, m_plotTop, m_plotBottom},
                                       {m_plotMinX, m_plotMaxX, m_plotMinY, m_plotMaxY},
                                       g_monitorType,
                                       platform::PrimaryScreenWidth()};
        const DesignResult drawn =
            DrawPreviewPass(Canvas(), session.file.Get(), settings, plot, [this, &plot] {
                platform::BlockInput(true);
                platform::EnableWindow(this, true);
                m_stitchCount = plot.stitchCount;
                RefreshViewThrottled();
            });
        m_plotX = plot.x;
        m_plotY = plot.y;
        m_markX = plot.markX;
        m_markY = plot.markY;
        m_markColor = plot.markColor;
        m_bStartMarked = plot.startMarked;
        m_stitchCount = plot.stitchCount;
        g_commErrorCode = 0;
        if (!drawn.ok) {
            ShowDesignError(session.path, drawn.Describe());
            return PassEnd::Failed;
        }
        DrawPreviewSizeTexts(Canvas(), g_designWidth, g_designHeight, m_stitchCount);
        RefreshViewNow();
        return PassEnd::Preview;
    }

    const bool placeFirst = session.runJustStarted && g_simulation != 1;
    if (placeFirst)
        std::this_thread::sleep_for(RUN_START_PAUSE);
    DesignPass pass(session.file.Get(), PassMode::Run, placeFirst, session.speed);
    PassStep step;
    int packetsSent = 0;
    auto statusShownAt = std::chrono::steady_clock::time_point{};
    while (pass.Next(step)) {
        if (step.kind == PassStep::Kind::Skip)
            continue;
        if (step.kind == PassStep::Kind::PlaceStart) {
            m_markX = static_cast<std::int32_t>(m_plotX);
            m_markY = static_cast<std::int32_t>(-m_plotY);
            m_markColor = kRunStartMarkColor;
            DrawSequin(m_markX, m_markY, true);
            continue;
        }
        g_currentSize = g_unitSize[step.unit - 1];
        m_markColor = UnitColor(step.unit);

        if (g_simulation == 1) {
            SimulationSpin();
        } else {
            if (!WaitUntilMachineReady(session, packetsSent)) {
                session.runJustStarted = false;
                return PassEnd::Aborted;
            }
            if (!SendMovePacket(m_port, step.delta.dx, step.delta.dy, step.moveType, step.speed,
                                step.longMove)) {
                session.runJustStarted = false;
                ReportLostLine();
                return PassEnd::Aborted;
            }
            ++packetsSent;
        }
        if (step.kind == PassStep::Kind::End) {
            SendByte(CMD_WORK_END);
            SetStatusBarText(RunStatusText());
            RefreshViewNow();
            ShowWorkEnd();
            session.runJustStarted = false;
            return g_stopChoice == STOP_RUN_AGAIN ? PassEnd::RunAgain : PassEnd::Close;
        }

        platform::BlockInput(true);
        platform::EnableWindow(this, true);
        m_plotX += step.delta.dx * m_plotScale;
        m_plotY += step.delta.dy * m_plotScale;
        m_markX = static_cast<std::int32_t>(m_plotX);
        m_markY = static_cast<std::int32_t>(-m_plotY);
        DrawSequin(m_markX, m_markY, true);
        m_bStartMarked = 1;
        g_commErrorCode = 0;
        ++m_stitchCount;
        // The machine is working the move now: time to show the marks, as
        // often as the screen can follow, and the count, as often as the
        // operator can read it.
        if (platform::RefreshDue()) {
            const auto now = std::chrono::steady_clock::now();
            if (now - statusShownAt >= STATUS_TEXT_INTERVAL) {
                SetStatusBarText(RunStatusText());
                statusShownAt = now;
            }
            RefreshDrawnMarks();
        }
    }
    ShowDesignError(session.path, pass.Error().Describe());
    session.runJustStarted = false;
    return PassEnd::Failed;
}

bool CTessaroView::RewriteHeader(DesignSession& session, int lastSlot) {
    const DesignResult result = RewriteSettingsSlots(
        session.file.Get(), DesignHeaderFromSettings(session.marker, session.recordCount),
        lastSlot);
    if (result.ok)
        return true;
    std::string text = "The settings cannot be stored in the design ";
    text.append(session.path).append(":\n").append(result.Describe());
    ShowOperatorMessage(text, MessageBoxIcon::Error);
    return false;
}

void CTessaroView::CloseDesign(DesignSession& session) {
    if (!session.file.IsOpen())
        return;
    RewriteHeader(session, REWRITE_LAST_SLOT_CLOSE);
    if (!session.file.Close()) {
        std::string text = "The design ";
        text.append(session.path).append(" could not be closed cleanly.");
        ShowOperatorMessage(text, MessageBoxIcon::Error);
    }
}
