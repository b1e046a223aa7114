#include "shell/TessaroView.h"

#include "shell/MainFrm.h"
#include "run/ResumePoint.h"

#include "platform/config/ConfigPaths.h"
#include "link/LinkTiming.h"
#include "link/MachineProtocol.h"
#include "link/MachineStatus.h"
#include "dialogs/MonitorSettingsFile.h"
#include "run/RunSettings.h"
#include "platform/window/ScreenInfo.h"
#include "drawing/ShellPictures.h"
#include "drawing/StartupScreen.h"
#include "document/TessaroDoc.h"
#include "platform/window/UiRefresh.h"
#include "shop/ShopSettings.h"

#include <iostream>

#include <wx/frame.h>
#include <wx/toplevel.h>

namespace {

// The splash is copied as a block of this size from the picture's origin;
// only the picture's own pixels land.
constexpr int SPLASH_COPY_WIDTH = 1200;
constexpr int SPLASH_COPY_HEIGHT = 1920;

} // namespace

CTessaroView::CTessaroView(wxWindow* parent, CTessaroDoc* document)
    : platform::CanvasWindow(parent, wxID_ANY), m_pDocument(document),
      m_productionRecord(DefaultRecordPath(), ThisMachineName(),
                         [this](const std::string& why) {
                             // Told once, on the window's thread; the run goes on.
                             std::cerr << "tessaro: production record not kept: " << why << "\n";
                             CallAfter([this, why] {
                                 if (auto* frame =
                                         dynamic_cast<CMainFrame*>(wxGetTopLevelParent(this)))
                                     frame->ShowRecordNotice("Production record not kept: " + why);
                             });
                         }),
      m_shopPublisher(OpenShopPublisher()),
      m_shopRecorder(m_shopPublisher ? std::make_unique<ShopRecorder>(*m_shopPublisher) : nullptr),
      m_recorders(MakeRecorders()), m_runControl(*this, m_port, &m_recorders),
      m_keptOriginalFolders(DefaultResumeFolder() + "/" + KEPT_ORIGINAL_FOLDERS_FILE) {}

CTessaroView::~CTessaroView() = default;

std::string CTessaroView::MachineName() {
    const std::string& given = CurrentShopSettings().machineName;
    return given.empty() ? ThisMachineName() : given;
}

std::unique_ptr<ShopPublisher> CTessaroView::OpenShopPublisher() {
    const ShopSettings& settings = CurrentShopSettings();
    if (!settings.broker)
        return nullptr;
    return std::make_unique<ShopPublisher>(
        *settings.broker, MachineName(),
        [this](bool connected) {
            CallAfter([this, connected] {
                if (auto* frame = dynamic_cast<CMainFrame*>(wxGetTopLevelParent(this)))
                    frame->ShowShopFloor(connected ? "shop floor: connected"
                                                   : "shop floor: not connected");
            });
        },
        settings.login);
}

RunRecorders CTessaroView::MakeRecorders() {
    RunRecorders recorders;
    recorders.Add(m_productionRecord);
    if (m_shopRecorder)
        recorders.Add(*m_shopRecorder);
    return recorders;
}

int CTessaroView::ClientWidth() const {
    return Canvas().Width();
}

int CTessaroView::ClientHeight() const {
    return Canvas().Height();
}

void CTessaroView::RefreshViewNow() {
    m_unshownMarks = MarkBounds{};
    platform::RefreshNow(*this);
}

void CTessaroView::RefreshDrawnMarks() {
    if (!m_unshownMarks.Empty())
        platform::RefreshAreaNow(*this, m_unshownMarks.left, m_unshownMarks.top,
                                 m_unshownMarks.right - m_unshownMarks.left + 1,
                                 m_unshownMarks.bottom - m_unshownMarks.top + 1);
    m_unshownMarks = MarkBounds{};
}

void CTessaroView::RefreshViewThrottled() {
    platform::RefreshThrottled(*this);
}

void CTessaroView::SetStatusBarText(const std::string& text) {
    if (auto* frame = dynamic_cast<CMainFrame*>(wxGetTopLevelParent(this)))
        frame->ShowMessage(text);
    else if (auto* other = wxDynamicCast(wxGetTopLevelParent(this), wxFrame);
             other != nullptr && other->GetStatusBar() != nullptr)
        other->SetStatusText(wxString::FromUTF8(text), 0);
}

// The start-up screen. State 1: black view, splash, port open, screen size,
// monitor type, status query and its report; state 2: black view only;
// state 0: nothing (the view shows the window colour the paint filled in).
void CTessaroView::OnDraw(platform::DrawingContext& paintContext) {
    platform::DrawingContext dc(Canvas());
    const int width = ClientWidth();
    const int height = ClientHeight();
    dc.SetHighMetricMapping();
    dc.SelectSolidBrush(platform::RGB_BLACK);

    if (g_startupState == 1 || g_startupState == 2) {
        dc.Rectangle(0, 0, width * CLEAR_UNITS_PER_PIXEL, -height * CLEAR_UNITS_PER_PIXEL);
        const PlotFrame frame = PlotFrameForClient(width, height);
        m_plotLeft = frame.left;
        m_plotRight = frame.right;
        m_plotTop = frame.top;
        m_plotBottom = frame.bottom;
    }
    if (g_startupState != 1) {
        g_startupState = 0;
        return;
    }

    const platform::Point splashAt = SplashPosition(width, height);
    paintContext.CopyImage(SplashPicture(), splashAt.x, splashAt.y, SPLASH_COPY_WIDTH,
                           SPLASH_COPY_HEIGHT);

    OpenMachinePort();

    const platform::ScreenSize screen = platform::PrimaryScreenSize();
    g_screenWidth = screen.width;
    g_screenHeight = screen.height;
    g_strResolution = FormatResolution(g_screenWidth, g_screenHeight);

    const auto monitorFile = platform::MonitorSettingsPath();
    platform::EnsureFolderOf(monitorFile);
    ReadMonitorSettingsFile(monitorFile, g_monitorType);

    // The queue is emptied before the query, not after it: a clear after the
    // send would throw away a reply that came back before the clear (a quick
    // machine, or this thread held up right after the send), and the machine
    // would be reported as not connected. A reply is taken only if it arrives
    // within the pause.
    m_reply = QueryMachineStatus(m_port, STATUS_PAUSE_STARTUP);
    ShowMachineState(MachineStateFromReply(m_reply));
    m_recorders.MachineAnswered(m_reply == RPL_READY);

    // A design named on the command line is loaded once the check is over
    // (a machine that is not ready is explained there).
    if (!m_strPendingDesign.empty()) {
        CallAfter([this, path = m_strPendingDesign] { OnDesignLoad(path); });
        m_strPendingDesign.clear();
    }

    if (m_reply == RPL_PROGRAM_MISMATCH) {
        ShowMismatchReport(dc);
    } else if (m_reply == RPL_READY) {
        m_bMachineReady = 1;
        g_startupState = 0;
    } else {
        ShowNotConnectedReport(dc);
        m_bMachineReady = 0;
        g_startupState = 0;
    }
}

void CTessaroView::ShowMismatchReport(platform::DrawingContext& dc) {
    m_strStatus = STATUS_MISMATCH_LINE1;
    DrawStatusLine(dc, STATUS_MISMATCH_COLOUR, STATUS_LINE1_AT, m_strStatus);
    m_strStatus = STATUS_MISMATCH_LINE2;
    DrawStatusLine(dc, STATUS_MISMATCH_COLOUR, STATUS_LINE2_AT, m_strStatus);
}

void CTessaroView::ShowNotConnectedReport(platform::DrawingContext& dc) {
    m_strStatus = STATUS_NOT_CONNECTED;
    DrawStatusLine(dc, STATUS_NOT_CONNECTED_COLOUR, STATUS_LINE1_AT, m_strStatus);
}

bool CTessaroView::ContentsFollowEveryPaint() const {
    return g_startupState != 0;
}

MarkBounds CTessaroView::DrawSequin(const SequinMark& mark) {
    const MarkBounds drawn =
        DrawSequinMark(Canvas(), mark, g_monitorType, platform::PrimaryScreenWidth());
    m_unshownMarks.Add(drawn);
    return drawn;
}
