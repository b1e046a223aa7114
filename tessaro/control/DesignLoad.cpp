// "&Design Load": choose a design, compile it when it is a stitch file, read
// the settings stored with it, measure it, show the System Preferences once,
// then hand over to the pass loop until the operator closes the design.
#include "control/RunControl.h"

#include "design/CompiledDesign.h"
#include "design/DesignInput.h"
#include "design/DesignLoadFile.h"
#include "design/DesignReplace.h"
#include "drawing/Resources.h"
#include "drawing/StartupScreen.h"
#include "link/SettingsBlock.h"
#include "run/RunSettings.h"

#include <fcntl.h>

CRunControl::CRunControl(RunWindow& window, CMachinePort& port)
    : m_window(window),
      m_port(port), m_commError{g_commErrorCode, g_commErrorLine1, g_commErrorLine2} {}

void CRunControl::OnDesignLoad() {
    LoadDesign(std::nullopt);
}

void CRunControl::OnDesignLoad(const std::string& path) {
    LoadDesign(path);
}

void CRunControl::LoadDesign(const std::optional<std::string>& given) {
    DesignSession session;
    const std::string lineReport = m_port.PortReport(m_port.IsConnected());
    if (!m_window.MachineIsReady() && !lineReport.empty()) {
        // The line itself cannot serve: that is the cause, not the machine.
        m_window.ShowOperatorMessage(
            "No design can be loaded: the machine's line cannot serve.\n" + lineReport +
                "\nChoose the machine's line in Machine line..., then choose Initialize.",
            OperatorMessageKind::Warning);
    } else if (!m_window.MachineIsReady()) {
        m_window.ShowOperatorMessage(
            "No design can be loaded while the machine is not ready: the machine did not "
            "answer the status check.\nCheck that it is switched on and that the cable is "
            "plugged in, then choose Initialize.",
            OperatorMessageKind::Warning);
    } else {
        BlackenView();
        const std::optional<std::string> chosen =
            given ? given : m_window.ChooseDesignFile(DESIGN_FILE_FILTER);
        if (chosen) {
            session.path = *chosen;
            session.firstDisplayDone = false;
            g_designFileName = BaseNameOf(session.path);
            if (LoadDesignFile(session)) {
                m_window.ShowDesignName(g_designFileName);
                RunDesignLoop(session);
            }
            m_window.ShowDesignName("");
        }
    }
    // What every way out of a load ends with; nothing of the closed design
    // stays in the status bar.
    session.file.Reset();
    g_designFileName.clear();
    m_window.SetStatusBarText(LoadString(AFX_IDS_IDLEMESSAGE));
    m_window.BlockOperatorInput(false);
    g_startupState = 2;
    m_window.RequestRepaint();
}

void CRunControl::BlackenView() {
    platform::DrawingContext dc(m_window.ViewImage());
    dc.SetHighMetricMapping();
    dc.SelectSolidBrush(platform::RGB_BLACK);
    dc.Rectangle(0, 0, m_window.ClientWidth() * CLEAR_UNITS_PER_PIXEL,
                 -m_window.ClientHeight() * CLEAR_UNITS_PER_PIXEL);
    m_window.RefreshViewNow();
}

void CRunControl::ShowDesignError(const std::string& path, const std::string& what) {
    std::string text = "The design ";
    text.append(path).append(" cannot be loaded:\n").append(what);
    m_window.ShowOperatorMessage(text, OperatorMessageKind::Error);
}

// Compiles a stitch file in place (its bytes are kept first as an original;
// the stitch file stays whole unless the compiled design replaced it
// completely), then opens the design, for reading and writing where it can.
bool CRunControl::LoadDesignFile(DesignSession& session) {
    session.file.Reset();
    StitchDecodeOptions options;
    options.fileName = BaseNameOf(session.path);
    DesignLoadFile load = PrepareDesignForLoad(session.path, options);
    if (load.askUnterminated) {
        if (!m_window.AskOperator(load.question))
            return false;
        options.acceptUnterminated = true;
        load = PrepareDesignForLoad(session.path, options);
    }
    if (!load.result.ok) {
        ShowDesignError(session.path, load.result.Describe());
        return false;
    }
    for (const std::string& notice : load.notices)
        m_window.ShowOperatorMessage(notice, OperatorMessageKind::Information);
    if (!load.keptOriginal.empty())
        m_window.TellKeptOriginal(load.designPath, load.keptOriginal);
    if (load.compiledNow)
        ApplyFreshDesignSettings();
    session.path = load.designPath;
    g_designFileName = BaseNameOf(session.path);
    if (load.privateDesign.IsOpen()) {
        // A stitch file on read-only media: its compiled design is private,
        // but a run of it is kept under the stitch file's path and the moves
        // it compiles to, which are the same at every load.
        session.file = std::move(load.privateDesign);
        session.readOnly = true;
        KeepResumeKey(session);
        return ReadLoadedDesign(session);
    }
    DesignOpen opened = OpenDesignForLoad(session.path);
    if (!opened.result.ok) {
        ShowDesignError(session.path, opened.result.Describe());
        return false;
    }
    session.file = std::move(opened.fd);
    session.readOnly = opened.readOnly;
    KeepResumeKey(session);
    if (load.compiledNow)
        ForgetResumePoint(session);
    if (opened.readOnly && !session.readOnlyTold) {
        m_window.ShowOperatorMessage(opened.notice, OperatorMessageKind::Information);
        session.readOnlyTold = true;
    }
    return ReadLoadedDesign(session);
}

// Reads the header into the run settings, derives the work area and the
// repeat intervals, places the plot frame, measures the design and, once
// per load, shows the System Preferences. "Machine setting" runs it again.
bool CRunControl::ReadLoadedDesign(DesignSession& session) {
    DesignHeader header;
    DesignResult result = ReadDesignHeader(session.file.Get(), header);
    if (!result.ok) {
        ShowDesignError(session.path, result.Describe());
        return false;
    }
    session.marker = header.marker;
    session.recordCount = header.recordCount;
    ApplyDesignHeader(header);
    DeriveWorkAreaYLimit(YLimitContext::DesignLoad);
    DeriveRepeatIntervals();

    const PlotFrame frame = PlotFrameForClient(m_window.ClientWidth(), m_window.ClientHeight());
    m_plotLeft = frame.left;
    m_plotRight = frame.right;
    m_plotTop = frame.top;
    m_plotBottom = frame.bottom;

    g_simulation = 0;
    m_plotX = m_plotY = 0.0;
    const std::int32_t movesBefore = session.stats.moves;
    result = WalkDesignStatistics(session.file.Get(), session.stats);
    if (!result.ok) {
        ShowDesignError(session.path, result.Describe());
        return false;
    }
    // Told at the load and whenever a new arrangement changes the count.
    const std::string countNote = DescribeTruncatedMoveCount(session.stats.moves);
    if (!countNote.empty() && session.stats.moves != movesBefore)
        m_window.ShowOperatorMessage("In this design " + countNote + ".",
                                     OperatorMessageKind::Information);
    ApplyDesignStatistics(session.stats);
    m_plotMinX = session.stats.minX;
    m_plotMaxX = session.stats.maxX;
    m_plotMinY = session.stats.minY;
    m_plotMaxY = session.stats.maxY;

    if (!session.firstDisplayDone) {
        m_window.OnMachine();
        session.firstDisplayDone = true;
    }
    return true;
}
