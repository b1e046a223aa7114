// "&Design Load": choose a design, compile it when it is a stitch file, read
// the settings stored with it, measure it, show the System Preferences once,
// then hand over to the pass loop until the operator closes the design.
#include "shell/TessaroView.h"

#include "design/CompiledDesign.h"
#include "design/DesignReplace.h"
#include "shell/DesignSession.h"
#include "platform/window/FileOpenDialog.h"
#include "platform/window/InputBlock.h"
#include "platform/dialog/MessageBox.h"
#include "run/RunSettings.h"
#include "drawing/StartupScreen.h"

#include <fcntl.h>

const char* const CTessaroView::kDesignFileFilter =
    "Glimra Designed File (*.dst,*.dsb)|*.dst;*.dsb|All Files(*.*)|*.*||";

void CTessaroView::OnDesignLoad() {
    DesignSession session;
    if (m_bMachineReady == 1) {
        BlackenView();
        std::optional<std::string> chosen = platform::ChooseFileToOpen(this, kDesignFileFilter);
        if (chosen) {
            session.path = *chosen;
            session.firstDisplayDone = false;
            g_designFileName = BaseNameOf(session.path);
            if (LoadDesignFile(session))
                RunDesignLoop(session);
        }
    }
    // The last step on every way out.
    session.file.Reset();
    platform::BlockInput(false);
    platform::EnableWindow(this, true);
    g_startupState = 2;
    Refresh();
}

void CTessaroView::BlackenView() {
    platform::DrawingContext dc(Canvas());
    dc.SetHighMetricMapping();
    dc.SelectSolidBrush(platform::kBlack);
    dc.Rectangle(0, 0, ClientWidth() * kClearUnitsPerPixel, -ClientHeight() * kClearUnitsPerPixel);
    RefreshViewNow();
}

void CTessaroView::ShowOperatorMessage(const std::string& text, MessageBoxIcon icon) {
    MessageBoxRequest box;
    box.text = text;
    box.icon = icon;
    platform::BlockInput(false);
    ShowMessageBox(box);
}

void CTessaroView::ShowDesignError(const std::string& path, const std::string& what) {
    std::string text = "The design ";
    text.append(path).append(" cannot be loaded:\n").append(what);
    ShowOperatorMessage(text, MessageBoxIcon::Error);
}

// Load steps 5 and 6: compile a stitch file in place (the stitch file stays
// whole unless the compiled design replaced it completely), then open the
// design for reading and writing.
bool CTessaroView::LoadDesignFile(DesignSession& session) {
    session.file.Reset();
    DesignResult result;
    {
        UniqueFd chosen = OpenDesignPath(session.path, O_RDWR, result);
        if (!result.ok) {
            ShowDesignError(session.path, result.Describe());
            return false;
        }
        if (IsCompiledDesign(chosen.Get())) {
            // A stitch file whose header happens to hold 100 at byte 256
            // must not be worked, nor have its header rewritten at close.
            result = CheckCompiledFrame(chosen.Get());
            if (!result.ok) {
                ShowDesignError(session.path, result.Describe());
                return false;
            }
        } else {
            chosen.Reset();
            const CompiledConversion compiled = CompileDesignInPlace(session.path);
            if (!compiled.result.ok) {
                ShowDesignError(session.path, compiled.result.Describe());
                return false;
            }
            ApplyFreshDesignSettings();
        }
    }
    session.file = OpenDesignPath(session.path, O_RDWR, result);
    if (!result.ok) {
        ShowDesignError(session.path, result.Describe());
        return false;
    }
    return ReadLoadedDesign(session);
}

// Load steps 7 to 15, which "Machine setting" runs again.
bool CTessaroView::ReadLoadedDesign(DesignSession& session) {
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

    const PlotFrame frame = PlotFrameForClient(ClientWidth(), ClientHeight());
    m_plotLeft = frame.left;
    m_plotRight = frame.right;
    m_plotTop = frame.top;
    m_plotBottom = frame.bottom;

    g_simulation = 0;
    m_plotX = m_plotY = 0.0;
    result = WalkDesignStatistics(session.file.Get(), session.stats);
    if (!result.ok) {
        ShowDesignError(session.path, result.Describe());
        return false;
    }
    ApplyDesignStatistics(session.stats);
    m_plotMinX = session.stats.minX;
    m_plotMaxX = session.stats.maxX;
    m_plotMinY = session.stats.minY;
    m_plotMaxY = session.stats.maxY;

    if (!session.firstDisplayDone) {
        OnMachine();
        session.firstDisplayDone = true;
    }
    return true;
}
