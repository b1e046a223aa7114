// The passes over a loaded design: the preview pass draws it, the run pass
// sends it to the machine packet by packet (or simulates it). Each pass
// starts with the plot fit and the pass resets. What each record means is
// decided by the run library's pass stepper.
#include "control/RunControl.h"

#include "control/RunFeed.h"

#include "drawing/PreviewPass.h"
#include "drawing/SequinDrawing.h"
#include "drawing/StartupScreen.h"
#include "link/MachineProtocol.h"
#include "link/MovePacket.h"
#include "link/RunSender.h"
#include "platform/process/TerminationSignals.h"
#include "run/PlotFit.h"
#include "run/ResumePoint.h"
#include "run/ResumedTransfer.h"
#include "run/RunPlan.h"
#include "run/RunProgress.h"
#include "run/RunSettings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Simulation draws a record every SIMULATION_OUTER x SIMULATION_INNER empty iterations.
constexpr int SIMULATION_OUTER = 500;
constexpr int SIMULATION_INNER = 5000;
// How long the machine may stay silent before the operator is offered a way out.
constexpr std::chrono::seconds READY_NOTICE_AFTER{3};
// While a run is sent, the marks follow the sender at this pace, and the
// window handles its other events (a repaint, swallowed input) at the
// second: fast enough to watch, cheap enough for a machine that takes many
// minutes.
constexpr std::chrono::milliseconds RUN_FRAME_INTERVAL{40};
constexpr std::chrono::milliseconds RUN_EVENTS_INTERVAL{100};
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

std::string CRunControl::RunStatusText() const {
    char text[512];
    std::snprintf(text, sizeof text, "File name: %s              Stitch count:%6ld    ",
                  g_designFileName.c_str(), static_cast<long>(m_stitchCount));
    return text;
}

// The plot fit: the design's extents into the plot frame, the count back to
// 0 and no start mark yet.
void CRunControl::FitPlot() {
    m_stitchCount = 0;
    m_bStartMarked = 0;
    const PlotFit fit =
        FitDesignToPlot(FitFrameOf(m_plotLeft, m_plotRight, m_plotTop, m_plotBottom),
                        {m_plotMinX, m_plotMaxX, m_plotMinY, m_plotMaxY});
    m_plotScale = fit.scale;
    m_plotX = fit.startX;
    m_plotY = fit.startY;
}

// The run settings every pass starts from: unit 1's size, a single copy.
void CRunControl::ResetPassSettings() {
    g_currentSize = g_unitSize[0];
    g_repeatCountX = g_repeatCountY = 1;
    g_repeatIntervalXIndex = g_repeatIntervalYIndex = 1;
}

CRunControl::PassEnd CRunControl::RunPreviewPass(DesignSession& session) {
    FitPlot();
    ResetPassSettings();
    PlotState plot;
    const PreviewSettings settings{FitFrameOf(m_plotLeft, m_plotRight, m_plotTop, m_plotBottom),
                                   {m_plotMinX, m_plotMaxX, m_plotMinY, m_plotMaxY},
                                   g_monitorType,
                                   m_window.ScreenWidth()};
    const DesignResult drawn =
        DrawPreviewPass(m_window.ViewImage(), session.file.Get(), settings, plot, [this, &plot] {
            m_window.BlockOperatorInput(true);
            m_stitchCount = plot.stitchCount;
            m_window.RefreshViewThrottled();
        });
    m_plotX = plot.x;
    m_plotY = plot.y;
    m_markX = plot.markX;
    m_markY = plot.markY;
    m_markColor = plot.markColour;
    m_bStartMarked = plot.startMarked;
    m_stitchCount = plot.stitchCount;
    m_commError.code = 0;
    if (!drawn.ok) {
        ShowDesignError(session.path, drawn.Describe());
        return PassEnd::Failed;
    }
    DrawPreviewSizeTexts(m_window.ViewImage(), g_designWidth, g_designHeight, m_stitchCount);
    session.previewImage.CopyFrom(m_window.ViewImage());
    m_window.RefreshViewNow();
    return PassEnd::Preview;
}

CRunControl::PassEnd CRunControl::RunMachinePass(DesignSession& session) {
    // Every run starts from the preview's marks, never from an earlier run's.
    if (session.HasPreviewImage()) {
        m_window.ViewImage().CopyFrom(session.previewImage);
        m_window.RefreshViewNow();
    }
    FitPlot();
    ResetPassSettings();
    const PassEnd end = g_simulation == 1 ? SimulateRun(session) : SendRun(session);
    return end;
}

SequinMark CRunControl::MarkHere() const {
    return {m_markX, m_markY, true, m_markColor, m_bStartMarked, m_plotScale, g_currentSize};
}

// The red mark where the run starts: the design's origin, where the frame is.
void CRunControl::MarkRunStart() {
    m_markX = static_cast<std::int32_t>(m_plotX);
    m_markY = static_cast<std::int32_t>(-m_plotY);
    m_markColor = RUN_START_MARK_COLOUR;
    m_window.DrawSequin(MarkHere());
}

// The mark of a move the machine has been sent (or, simulated, worked).
void CRunControl::MarkSentMove(std::int32_t dx, std::int32_t dy) {
    m_window.BlockOperatorInput(true);
    m_plotX += dx * m_plotScale;
    m_plotY += dy * m_plotScale;
    m_markX = static_cast<std::int32_t>(m_plotX);
    m_markY = static_cast<std::int32_t>(-m_plotY);
    m_window.DrawSequin(MarkHere());
    m_bStartMarked = 1;
    m_commError.code = 0;
    ++m_stitchCount;
}

bool CRunControl::IsColourStop(const PassStep* last) {
    return last != nullptr && last->moveType == MOVE_COLOR_CHANGE && g_colorStop == 1;
}

// The end record went out with 140 after it: the end-of-transfer dialog.
CRunControl::PassEnd CRunControl::EndOfTransfer(DesignSession& session) {
    (void)session;
    m_window.SetStatusBarText(RunStatusText());
    m_window.RefreshViewNow();
    return m_window.ShowWorkEnd() == StopChoice::RunAgain ? PassEnd::RunAgain : PassEnd::Close;
}

// A simulated run talks to nobody but ends with 140 all the same.
CRunControl::PassEnd CRunControl::SimulateRun(DesignSession& session) {
    DesignPass pass(session.file.Get(), PassMode::Run, false, session.speed);
    PassStep step;
    auto frameAt = Clock::now();
    auto statusAt = Clock::time_point{};
    while (pass.Next(step)) {
        if (step.kind == PassStep::Kind::Skip)
            continue;
        if (step.kind == PassStep::Kind::PlaceStart) {
            MarkRunStart();
            continue;
        }
        g_currentSize = g_unitSize[step.unit - 1];
        m_markColor = UnitColour(step.unit);
        SimulationSpin();
        if (step.kind == PassStep::Kind::End) {
            m_port.SendByte(CMD_WORK_END);
            return EndOfTransfer(session);
        }
        MarkSentMove(step.delta.dx, step.delta.dy);
        const auto now = Clock::now();
        if (now - frameAt >= RUN_FRAME_INTERVAL) {
            if (now - statusAt >= STATUS_TEXT_INTERVAL) {
                m_window.SetStatusBarText(RunStatusText());
                statusAt = now;
            }
            m_window.RefreshDrawnMarks();
            frameAt = now;
        }
    }
    ShowDesignError(session.path, pass.Error().Describe());
    return PassEnd::Failed;
}

// A run sent to the machine. Its packets are planned as it goes, far ahead
// of the machine; the sender answers each ready byte with the next one on
// the port's receive thread, while this thread keeps the sender supplied,
// draws what has been sent at the screen's pace, shows the count, and after
// a few silent seconds offers the operator a way out.
CRunControl::PassEnd CRunControl::SendRun(DesignSession& session) {
    // No pause before the first packet: the settings block has made the
    // line's pauses already, and the machine waits for its first answer.
    const RunOutline plan = session.plan;
    session.plan = RunOutline{};
    if (plan.MoveCount() == 0) {
        ShowDesignError(session.path, "the design has no end record");
        return PassEnd::Failed;
    }
    // A resumed run starts where sequin N lies, its count at N.
    if (session.resumed) {
        m_plotX += static_cast<double>(session.resumeOffsetX) * m_plotScale;
        m_plotY += static_cast<double>(session.resumeOffsetY) * m_plotScale;
        m_stitchCount = session.resumed->resumeAfter;
    }
    if (plan.placeStart)
        MarkRunStart();
    const std::int32_t sequinTotal =
        session.resumed ? session.resumed->sequinCount : plan.SequinCount();
    // Where the run stands is kept on disk as it goes, for a resume.
    std::optional<ResumeWriter> resumeWriter;
    if (session.resumeKeyOk)
        resumeWriter.emplace(m_resumeStore, session.resumeKey, sequinTotal);
    const auto noteProgress = [&](int sent) {
        if (!resumeWriter)
            return;
        if (session.resumed)
            resumeWriter->NoteTransfer(*session.resumed, sent);
        else
            resumeWriter->Note(sent, std::max(0, sent - 1));
    };

    // A resumed transfer numbers its packets as the first SEND after a load.
    RunFeed feed(session.file.Get(), session.resumed ? RunSpeed{} : plan.startSpeed,
                 session.resumed ? *session.resumed : WholeRunOutline(plan.SequinCount()));
    // A termination signal ends the program only once the point is kept.
    const platform::TerminationDeferral deferral;
    RunSender sender(m_port, plan.MoveCount());
    bool planFault = !feed.Fill(sender, 0);
    RecordRunStart(session, plan.SequinCount());
    if (planFault || !sender.Start()) {
        if (!planFault) {
            // The line went away after the settings block.
            m_recorder.Ended(RunEnd::LineLost, m_stitchCount);
            ReportLostLine();
            return PassEnd::Aborted;
        }
        m_recorder.Ended(RunEnd::Aborted, m_stitchCount);
        ShowDesignError(session.path, feed.Error().Describe());
        return PassEnd::Failed;
    }

    std::unique_ptr<RunWaitNotice> notice;
    int drawn = 0;
    RunProgress progress =
        session.resumed ? RunProgress(session.resumed->sequinCount, session.resumed->resumeAfter,
                                      session.resumed->colourBlockAfter)
                        : RunProgress(plan.SequinCount());
    // The last packet that went out, once one did.
    PlannedPacket lastSent;
    auto progressAt = Clock::now();
    auto statusAt = Clock::time_point{};
    auto eventsAt = Clock::time_point{};
    bool statusStale = false;
    bool marksUnshown = false;
    bool standing = false;
    bool signalled = false;
    for (;;) {
        if (!signalled && platform::TerminationSignal() != 0) {
            signalled = true;
            sender.Abort();
        }
        // Done first: once it says so, Sent() is final.
        const bool done = sender.Done();
        const int sent = sender.Sent();
        const auto now = Clock::now();
        if (drawn < sent) {
            for (; drawn < sent; ++drawn) {
                // Its number in the full run (0: a colour change that only
                // brings a resumed machine to its unit).
                const ResumedPacket& packet = feed.At(drawn);
                const PassStep& step = packet.planned.step;
                g_currentSize = g_unitSize[step.unit - 1];
                m_markColor = UnitColour(step.unit);
                progress.NotePacket(packet.sequin, step);
                if (step.kind == PassStep::Kind::Move)
                    MarkSentMove(step.delta.dx, step.delta.dy);
                lastSent = packet.planned;
            }
            progress.NoteProgress(now);
            noteProgress(sent);
            progressAt = now;
            statusStale = true;
            marksUnshown = true;
            if (notice)
                m_recorder.Resumed(progress.Sequin());
            notice.reset();
        }
        // A machine that begins or ends a stand gets its text at once.
        if (progress.Standing(now) != standing) {
            standing = !standing;
            statusStale = true;
        }
        // The count as often as the operator can read it, and at once when
        // the machine goes quiet.
        if (statusStale &&
            (now - statusAt >= STATUS_TEXT_INTERVAL || now - progressAt >= RUN_FRAME_INTERVAL)) {
            m_window.SetStatusBarText(RunStatusText() + progress.Text(now));
            m_recorder.Progress(progress.Sequin(), progress.Total(),
                                RecordedTimeLeft(progress, now));
            statusAt = now;
            statusStale = false;
        }
        if (marksUnshown) {
            m_window.RefreshDrawnMarks();
            marksUnshown = false;
        }
        if (done)
            break;
        // The packets keep far ahead of the machine; a design that can no
        // longer be read ends the run where it stands.
        if (!planFault && !feed.Fill(sender, drawn)) {
            planFault = true;
            sender.Abort();
        }
        if (sender.WaitingForMachine() && now - progressAt >= READY_NOTICE_AFTER) {
            // The run makes no progress: what went out is final until the
            // machine asks again, so the point is kept as it stands.
            if (!notice && resumeWriter)
                resumeWriter->FlushAtStop(ResumeStop::Stall);
            char text[200];
            const PassStep* last = sent > 0 ? &lastSent.step : nullptr;
            if (IsColourStop(last))
                std::snprintf(text, sizeof text,
                              "The machine is stopped at a colour change (unit %d); it goes on "
                              "when it is started again. %ld of %ld sequins sent",
                              last->unit, static_cast<long>(progress.Sequin()),
                              static_cast<long>(progress.Total()));
            else
                std::snprintf(
                    text, sizeof text, "Waiting for the machine\u2026 %ld of %ld sequins sent",
                    static_cast<long>(progress.Sequin()), static_cast<long>(progress.Total()));
            if (!notice) {
                RecordStand(last, progress.Sequin());
                notice = m_window.OpenWaitNotice("Abort run");
            }
            notice->Show(text);
            if (notice->Pressed())
                sender.Abort();
        }
        if (now - eventsAt >= RUN_EVENTS_INTERVAL) {
            m_window.KeepScreenAlive();
            eventsAt = now;
        }
        std::this_thread::sleep_for(RUN_FRAME_INTERVAL);
    }
    sender.Join();
    notice.reset();
    m_reply = sender.LastReply();
    // The speed control goes on from where the run stopped, as if it had
    // prepared no further than the packet it was waiting to send.
    const int stoppedAt = std::min<int>(sender.Sent(), plan.MoveCount() - 1);
    if (stoppedAt < feed.Planned() && stoppedAt >= drawn)
        session.speed = feed.At(stoppedAt).planned.speedAfter;
    else if (sender.Sent() > 0)
        session.speed = lastSent.speedAfter;

    session.resumed.reset();
    if (resumeWriter)
        KeepRunEnd(session, *resumeWriter, sender.Result() == RunSender::Outcome::Finished,
                   signalled                                         ? ResumeStop::Signal
                   : sender.Result() == RunSender::Outcome::LineLost ? ResumeStop::LineLost
                                                                     : ResumeStop::Abort);
    m_recorder.Ended(RecordedEnd(sender.Result(), signalled), progress.Sequin());
    if (planFault) {
        ShowDesignError(session.path, feed.Error().Describe());
        return PassEnd::Failed;
    }
    switch (sender.Result()) {
    case RunSender::Outcome::Finished:
        return EndOfTransfer(session);
    case RunSender::Outcome::LineLost:
        // No time left can be told of a run that stands without a line.
        m_window.SetStatusBarText(RunStatusText() + RunProgressText(progress.Sequin(),
                                                                    progress.Total(),
                                                                    progress.ColourBlock(),
                                                                    progress.Unit(), std::nullopt));
        ReportLineLostInRun(session, progress.Sequin(), progress.Total());
        return PassEnd::Aborted;
    default:
        return PassEnd::Aborted;
    }
}
