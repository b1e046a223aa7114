// A run that stopped early (an abort, a lost line, the program or the PC
// restarted) can go on after the sequin the machine last confirmed. Where it
// stopped is kept on disk per design; SEND asks whether to go on, and the
// resumed transfer brings the machine's unit to where the full run had it
// before it sends the full run's own packets from there on.
#include "control/RunControl.h"

#include "drawing/SequinDrawing.h"
#include "platform/canvas/DrawingContext.h"
#include "run/PlotFit.h"
#include "run/RunSettings.h"

#include <algorithm>

namespace {

// Half the length of the arms of the cross that marks sequin N, in pixels.
constexpr int RESUME_CROSS_HALF_PIXELS = 14;

} // namespace

void CRunControl::KeepResumeKey(DesignSession& session) {
    session.resumeKeyOk = session.file.IsOpen() &&
                          MakeResumeKey(session.path, session.file.Get(), session.resumeKey).ok;
}

// The design changed (a new compile, Machine setting, the repeat step):
// what was sent of it before no longer describes what the machine would do.
void CRunControl::ForgetResumePoint(DesignSession& session) {
    if (session.resumeKeyOk)
        m_resumeStore.Clear(session.resumeKey);
}

// Asks when a resumable point of this design is kept. On Resume, `plan` is
// the resumed transfer's and session.resumed describes it.
CRunControl::ResumeDecision CRunControl::AskToResume(DesignSession& session, RunPlan& plan) {
    session.resumed.reset();
    if (!session.resumeKeyOk || IsFinishedRun(session.resumeKey))
        return ResumeDecision::StartAgain;
    const std::optional<ResumePoint> point = m_resumeStore.Load(session.resumeKey);
    if (!point)
        return ResumeDecision::StartAgain;
    // Sequins are numbered as the first SEND after a load sends them.
    RunPlan full;
    RunSpeed fresh;
    if (!PlanRun(session.file.Get(), true, fresh, full).ok ||
        full.SequinCount() != point->sequinCount) {
        m_resumeStore.Clear(session.resumeKey);
        return ResumeDecision::StartAgain;
    }
    const ResumeAnswer answer = m_window.AskResume(
        *point, [&](std::int32_t after) { return MarkResumePoint(session, full, after); });
    if (session.HasPreviewImage()) {
        m_window.ViewImage().CopyFrom(session.previewImage);
        m_window.RefreshViewNow();
    }
    if (answer.choice == ResumeAnswer::Choice::Cancel)
        return ResumeDecision::Cancel;
    if (answer.choice != ResumeAnswer::Choice::Resume || answer.after <= 0) {
        m_resumeStore.Clear(session.resumeKey);
        return ResumeDecision::StartAgain;
    }
    ResumedTransfer transfer;
    if (!BuildResumedTransfer(full, answer.after, transfer))
        return ResumeDecision::Cancel;
    session.resumeOffsetX = session.resumeOffsetY = 0;
    for (std::int32_t i = 0; i < answer.after; ++i) {
        session.resumeOffsetX += full.packets[static_cast<std::size_t>(i)].step.delta.dx;
        session.resumeOffsetY += full.packets[static_cast<std::size_t>(i)].step.delta.dy;
    }
    plan = RunPlan{};
    plan.placeStart = true;
    for (const ResumedPacket& packet : transfer.packets)
        plan.packets.push_back(packet.planned);
    session.resumed = std::move(transfer);
    return ResumeDecision::Resume;
}

bool CRunControl::IsFinishedRun(const ResumeKey& key) const {
    return std::find(m_finishedRuns.begin(), m_finishedRuns.end(), key) != m_finishedRuns.end();
}

void CRunControl::KeepRunEnd(const DesignSession& session, ResumeWriter& writer, bool finished,
                             ResumeStop why) {
    const auto known = std::find(m_finishedRuns.begin(), m_finishedRuns.end(), session.resumeKey);
    if (!finished) {
        if (writer.FlushAtStop(why)) {
            if (known != m_finishedRuns.end())
                m_finishedRuns.erase(known);
            return;
        }
        m_window.ShowOperatorMessage("Where the run stopped could not be kept on disk, so it "
                                     "cannot be resumed after a restart.",
                                     OperatorMessageKind::Warning);
        return;
    }
    std::string error;
    if (m_resumeStore.Clear(session.resumeKey, &error)) {
        if (known != m_finishedRuns.end())
            m_finishedRuns.erase(known);
        return;
    }
    if (known != m_finishedRuns.end())
        return; // said at the end of an earlier run
    m_finishedRuns.push_back(session.resumeKey);
    m_window.ShowOperatorMessage(
        "The run is finished, but its resume point could not be removed from " +
            m_resumeStore.Folder() + " (" + error +
            "). It is not offered again while the program runs; after a restart, choose "
            "\"Start again from sequin 1\" for this design.",
        OperatorMessageKind::Warning);
}

// The preview with sequin `after` marked in its unit's colour and crossed,
// so that the operator can compare it with the fabric. Answers with the
// pixels the mark and its cross cover.
MarkBounds CRunControl::MarkResumePoint(const DesignSession& session, const RunPlan& full,
                                        std::int32_t after) {
    if (session.HasPreviewImage())
        m_window.ViewImage().CopyFrom(session.previewImage);
    FitPlot();
    int unit = 1;
    for (std::int32_t i = 0; i < after && i < static_cast<std::int32_t>(full.packets.size()); ++i) {
        const PassStep& step = full.packets[static_cast<std::size_t>(i)].step;
        m_plotX += step.delta.dx * m_plotScale;
        m_plotY += step.delta.dy * m_plotScale;
        unit = step.unit;
    }
    m_markX = static_cast<std::int32_t>(m_plotX);
    m_markY = static_cast<std::int32_t>(-m_plotY);
    m_markColor = UnitColour(unit);
    m_bStartMarked = 1;
    g_currentSize = g_unitSize[unit - 1];
    MarkBounds covered = m_window.DrawSequin(MarkHere());
    covered.Add({m_markX - RESUME_CROSS_HALF_PIXELS, m_markY - RESUME_CROSS_HALF_PIXELS,
                 m_markX + RESUME_CROSS_HALF_PIXELS, m_markY + RESUME_CROSS_HALF_PIXELS});
    {
        platform::DrawingContext dc(m_window.ViewImage());
        dc.SelectSolidPen(START_MARK_COLOUR);
        dc.Line(m_markX - RESUME_CROSS_HALF_PIXELS, m_markY, m_markX + RESUME_CROSS_HALF_PIXELS,
                m_markY);
        dc.Line(m_markX, m_markY - RESUME_CROSS_HALF_PIXELS, m_markX,
                m_markY + RESUME_CROSS_HALF_PIXELS);
    }
    m_window.RefreshViewNow();
    return covered;
}
