#include "shell/MainFrm.h"

#include "platform/window/CanvasBitmap.h"
#include "platform/window/MenuBarGlue.h"
#include "drawing/Resources.h"
#include "drawing/ShellPictures.h"
#include "document/TessaroDoc.h"
#include "shell/TessaroView.h"

#include <wx/accel.h>
#include <wx/display.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int INDICATOR_PANE_WIDTH = 48;
// The panes: message, the machine line's report (no width while there is
// none), Caps Lock, Num Lock, Scroll Lock.
constexpr int PANE_COUNT = 6;
// What the program last learnt of the machine: connected, not connected,
// another program, the line lost.
constexpr int MACHINE_STATE_PANE = 1;
constexpr int MACHINE_STATE_PANE_WIDTH = 190;
constexpr int PORT_REPORT_PANE = 2;
constexpr int PORT_REPORT_MARGIN = 16;
constexpr int INDICATOR_INTERVAL_MS = 250;
constexpr platform::Rgb TOOL_BAR_MASK_COLOUR{192, 192, 192};

wxBitmap ToolImage(const platform::ViewCanvas& strip, int index) {
    return platform::BitmapFromCanvas(strip, index * TOOL_BUTTON_WIDTH, 0, TOOL_BUTTON_WIDTH,
                                      TOOL_BUTTON_HEIGHT, TOOL_BAR_MASK_COLOUR);
}

int ToolkitKey(int key) {
    switch (key) {
    case KEY_BACKSPACE:
        return WXK_BACK;
    case KEY_DELETE:
        return WXK_DELETE;
    case KEY_INSERT:
        return WXK_INSERT;
    case KEY_F6:
        return WXK_F6;
    default:
        return key;
    }
}

bool IsFrameOnlyButton(int command) {
    return std::find(std::begin(FRAME_ONLY_BUTTONS), std::end(FRAME_ONLY_BUTTONS), command) !=
           std::end(FRAME_ONLY_BUTTONS);
}

void DebugTrace(const char* text) {
    std::fputs(text, stderr);
}

} // namespace

long CMainFrame::MainFrameStyle() {
    return wxMAXIMIZE | wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX;
}

CMainFrame::CMainFrame(CTessaroDoc* document) : m_pDocument(document) {}

CMainFrame::~CMainFrame() {
    if (m_indicatorTimer != nullptr)
        m_indicatorTimer->Stop();
    delete m_indicatorTimer;
}

bool CMainFrame::PreCreateWindow(long& style) {
    style = MainFrameStyle();
    return true;
}

bool CMainFrame::CreateMainFrame() {
    long style = 0;
    if (!PreCreateWindow(style))
        return false;
    // A window manager maximises the frame; without one it still covers the
    // work area of the primary screen.
    const wxRect area = wxDisplay().GetClientArea();
    if (!Create(nullptr, wxID_ANY, wxString(), area.GetPosition(), area.GetSize(), style))
        return false;
    if (OnCreate() != 0)
        return false;
    UpdateFrameTitle();
    return true;
}

int CMainFrame::OnCreate() {
    wxIcon programIcon;
    programIcon.CopyFromBitmap(platform::BitmapFromCanvas(*DrawProgramIcon()));
    SetIcon(programIcon);
    BuildMenuBar();
    if (!CreateToolBarWindow()) {
        DebugTrace("Failed to create toolbar\n");
        return -1;
    }
    if (!CreateStatusBarWindow()) {
        DebugTrace("Failed to create status bar\n");
        return -1;
    }
    BuildAccelerators();
    HoldBarsUntilShown();
    m_pView = new CTessaroView(this, m_pDocument);
    Bind(wxEVT_MENU, &CMainFrame::OnMenuCommand, this);
    return 0;
}

void CMainFrame::BuildMenuBar() {
    auto* menuBar = new wxMenuBar;
    SetMenuBar(menuBar);
    for (const MenuBarEntry& entry : MainMenu()) {
        if (entry.IsPopup()) {
            auto* menu = new wxMenu;
            for (const MenuItemResource& item : entry.popup) {
                menu->Append(ToolkitId(item.command), wxString::FromUTF8(item.text),
                             wxString::FromUTF8(CommandPrompt(item.command)));
            }
            menuBar->Append(menu, wxString::FromUTF8(entry.text));
        } else if (entry.text.empty()) {
            // An entry without text has nothing to click: it is shown only.
            platform::AppendMarkEntry(menuBar, entry.text, entry.checked, entry.grayed);
        } else {
            platform::AppendDirectCommand(this, menuBar, entry.text, ToolkitId(entry.command),
                                          CommandPrompt(entry.command));
        }
    }
}

bool CMainFrame::CreateToolBarWindow() {
    m_wndToolBar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL | wxTB_TOP, wxID_ANY);
    if (m_wndToolBar == nullptr)
        return false;
    m_wndToolBar->SetToolBitmapSize(wxSize(TOOL_BUTTON_WIDTH, TOOL_BUTTON_HEIGHT));
    const auto strip = DrawToolBarStrip();
    int image = 0;
    for (int item : MainToolBar()) {
        if (item == ID_SEPARATOR) {
            m_wndToolBar->AddSeparator();
            continue;
        }
        const wxString tip = wxString::FromUTF8(CommandToolTip(item));
        m_wndToolBar->AddTool(ToolkitId(item), tip, ToolImage(*strip, image++), tip, wxITEM_NORMAL);
        m_wndToolBar->SetToolLongHelp(ToolkitId(item), wxString::FromUTF8(CommandPrompt(item)));
    }
    return m_wndToolBar->Realize();
}

void CMainFrame::HoldBarsUntilShown() {
    // Under a window manager the toolkit holds the frame's first show back
    // until the manager reports the frame's decoration, and meanwhile lays
    // the frame out at a placeholder width of 2 pixels: too narrow for the
    // menu bar and the tool bar, which GTK reports on standard error. Both
    // join the layout once the frame is shown at its own size.
    GetMenuBar()->Hide();
    m_wndToolBar->Hide();
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown() || m_wndToolBar->IsShown())
            return;
        GetMenuBar()->Show();
        m_wndToolBar->Show();
        SendSizeEvent();
    });
}

bool CMainFrame::CreateStatusBarWindow() {
    m_wndStatusBar = CreateStatusBar(PANE_COUNT, wxSTB_DEFAULT_STYLE & ~wxSTB_SIZEGRIP);
    if (m_wndStatusBar == nullptr)
        return false;
    SetPortReportWidth(0);
    SetStatusBarPane(0);
    SetStatusText(wxString::FromUTF8(LoadString(AFX_IDS_IDLEMESSAGE)), 0);
    UpdateIndicators();
    m_indicatorTimer = new wxTimer(this);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { UpdateIndicators(); }, m_indicatorTimer->GetId());
    m_indicatorTimer->Start(INDICATOR_INTERVAL_MS);
    return true;
}

void CMainFrame::UpdateIndicators() {
    if (m_wndStatusBar == nullptr)
        return;
    const struct {
        int pane;
        wxKeyCode key;
        int text;
    } indicators[] = {{PORT_REPORT_PANE + 1, WXK_CAPITAL, ID_INDICATOR_CAPS},
                      {PORT_REPORT_PANE + 2, WXK_NUMLOCK, ID_INDICATOR_NUM},
                      {PORT_REPORT_PANE + 3, WXK_SCROLL, ID_INDICATOR_SCRL}};
    for (const auto& indicator : indicators) {
        bool on = false;
        // Not every display reports every lock key.
        wxLogNull noErrors;
        on = wxGetKeyState(indicator.key);
        const wxString text = on ? wxString::FromUTF8(LoadString(indicator.text)) : wxString();
        if (m_wndStatusBar->GetStatusText(indicator.pane) != text)
            m_wndStatusBar->SetStatusText(text, indicator.pane);
    }
}

void CMainFrame::SetPortReportWidth(int width) {
    const int widths[PANE_COUNT] = {-1,
                                    MACHINE_STATE_PANE_WIDTH,
                                    width,
                                    INDICATOR_PANE_WIDTH,
                                    INDICATOR_PANE_WIDTH,
                                    INDICATOR_PANE_WIDTH};
    m_wndStatusBar->SetStatusWidths(PANE_COUNT, widths);
}

void CMainFrame::ShowPortReport(const std::string& text) {
    if (m_wndStatusBar == nullptr)
        return;
    const wxString report = wxString::FromUTF8(text);
    // Never more than about two thirds of the bar: the message pane stays.
    const int room = std::max(0, m_wndStatusBar->GetClientSize().x * 2 / 3);
    const int width = report.empty()
                          ? 0
                          : std::min(m_wndStatusBar->GetTextExtent(report).x + PORT_REPORT_MARGIN,
                                     std::max(room, INDICATOR_PANE_WIDTH));
    // A pane's new text repaints the pane's rectangle, which must not be
    // empty then: a report is shown once its pane is wide, and taken away
    // before its pane shrinks to nothing.
    if (report.empty()) {
        m_wndStatusBar->SetStatusText(report, PORT_REPORT_PANE);
        SetPortReportWidth(width);
    } else {
        SetPortReportWidth(width);
        m_wndStatusBar->SetStatusText(report, PORT_REPORT_PANE);
    }
}

void CMainFrame::ShowMachineState(const std::string& text) {
    if (m_wndStatusBar != nullptr &&
        m_wndStatusBar->GetStatusText(MACHINE_STATE_PANE).utf8_string() != text)
        m_wndStatusBar->SetStatusText(wxString::FromUTF8(text), MACHINE_STATE_PANE);
}

std::string CMainFrame::MachineState() const {
    return m_wndStatusBar ? m_wndStatusBar->GetStatusText(MACHINE_STATE_PANE).utf8_string()
                          : std::string();
}

std::string CMainFrame::PortReport() const {
    return m_wndStatusBar ? m_wndStatusBar->GetStatusText(PORT_REPORT_PANE).utf8_string()
                          : std::string();
}

void CMainFrame::BuildAccelerators() {
    std::vector<wxAcceleratorEntry> entries;
    for (const AcceleratorResource& accel : MainAccelerators()) {
        int flags = wxACCEL_NORMAL;
        if (accel.modifiers & AcceleratorResource::Ctrl)
            flags |= wxACCEL_CTRL;
        if (accel.modifiers & AcceleratorResource::Shift)
            flags |= wxACCEL_SHIFT;
        if (accel.modifiers & AcceleratorResource::Alt)
            flags |= wxACCEL_ALT;
        entries.emplace_back(flags, ToolkitKey(accel.key), ToolkitId(accel.command));
    }
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
}

void CMainFrame::OnMenuCommand(wxCommandEvent& event) {
    RouteCommand(CommandFromToolkitId(event.GetId()));
}

void CMainFrame::RouteCommand(int command) {
    if (m_pView != nullptr && m_pView->OnCmdMsg(command))
        return;
    // The frame's handlers of tool-bar buttons 6 to 15 do nothing; they only
    // make the buttons enabled.
    if (IsFrameOnlyButton(command))
        return;
    if (m_appCommands)
        m_appCommands(command);
}

void CMainFrame::UpdateFrameTitle() {
    const std::string title =
        m_pDocument->GetTitle() + " - " + GetDocString(DocString::WindowTitle);
    SetTitle(wxString::FromUTF8(title));
}
