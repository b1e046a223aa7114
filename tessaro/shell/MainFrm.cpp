#include "shell/MainFrm.h"

#include "platform/window/CanvasBitmap.h"
#include "platform/window/MenuBarGlue.h"
#include "platform/window/StatusPaneLayout.h"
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
// The panes: message, machine state, the loaded design's notice, the
// machine line's report, the production record's and the shop floor's
// word (each of the last four without width while it has no text), Caps
// Lock, Num Lock, Scroll Lock.
constexpr int PANE_COUNT = 9;
constexpr int MESSAGE_PANE = 0;
// What the program last learnt of the machine: connected, not connected,
// another program, the line lost.
constexpr int MACHINE_STATE_PANE = 1;
constexpr int MACHINE_STATE_PANE_WIDTH = 190;
constexpr int DESIGN_NOTICE_PANE = 2;
constexpr int PORT_REPORT_PANE = 3;
// Kept apart from the message pane, which a run's progress overwrites.
constexpr int RECORD_NOTICE_PANE = 4;
constexpr int SHOP_FLOOR_PANE = 5;
constexpr int FIRST_INDICATOR_PANE = 6;
// Room around a pane's text for its borders; the least of it that a text
// needs not to be cut.
constexpr int PANE_TEXT_MARGIN = 16;
constexpr int PANE_TEXT_INSET = 4;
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
    // The frame gives the tooltips: the whole text of a pane that is cut.
    m_wndStatusBar =
        CreateStatusBar(PANE_COUNT, wxSTB_DEFAULT_STYLE & ~(wxSTB_SIZEGRIP | wxSTB_SHOW_TIPS));
    if (m_wndStatusBar == nullptr)
        return false;
    SetStatusBarPane(MESSAGE_PANE);
    ShowPaneText(MESSAGE_PANE, LoadString(AFX_IDS_IDLEMESSAGE));
    m_wndStatusBar->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        FitPanes();
    });
    m_wndStatusBar->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
        event.Skip();
        ShowToolTipAt(event.GetPosition());
    });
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
    } indicators[] = {{FIRST_INDICATOR_PANE, WXK_CAPITAL, ID_INDICATOR_CAPS},
                      {FIRST_INDICATOR_PANE + 1, WXK_NUMLOCK, ID_INDICATOR_NUM},
                      {FIRST_INDICATOR_PANE + 2, WXK_SCROLL, ID_INDICATOR_SCRL}};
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

int CMainFrame::TextWidth(const wxString& text) const {
    return text.empty() ? 0 : m_wndStatusBar->GetTextExtent(text).x + PANE_TEXT_MARGIN;
}

void CMainFrame::FitPanes(int pendingPane, const wxString& pendingText) {
    if (m_wndStatusBar == nullptr)
        return;
    const auto Want = [&](int pane) {
        return TextWidth(pane == pendingPane ? pendingText : m_wndStatusBar->GetStatusText(pane));
    };
    std::vector<StatusPaneWant> wants(PANE_COUNT);
    wants[MESSAGE_PANE] = {Want(MESSAGE_PANE), false};
    wants[MACHINE_STATE_PANE] = {std::max(MACHINE_STATE_PANE_WIDTH, Want(MACHINE_STATE_PANE)),
                                 false};
    wants[DESIGN_NOTICE_PANE] = {Want(DESIGN_NOTICE_PANE), true};
    wants[PORT_REPORT_PANE] = {Want(PORT_REPORT_PANE), true};
    wants[RECORD_NOTICE_PANE] = {Want(RECORD_NOTICE_PANE), true};
    wants[SHOP_FLOOR_PANE] = {Want(SHOP_FLOOR_PANE), true};
    for (int pane = FIRST_INDICATOR_PANE; pane < PANE_COUNT; ++pane)
        wants[pane] = {INDICATOR_PANE_WIDTH, false};
    // A run changes the message at every packet; the bar is laid out again
    // only when a width changes.
    std::vector<int> widths = FitStatusPanes(m_wndStatusBar->GetClientSize().x, wants);
    if (widths == m_paneWidths)
        return;
    m_paneWidths = std::move(widths);
    m_wndStatusBar->SetStatusWidths(PANE_COUNT, m_paneWidths.data());
}

// A pane's new text repaints the pane's rectangle, which must not be empty
// then: a text is shown once its pane is wide, and taken away before its
// pane shrinks to nothing.
void CMainFrame::ShowPaneText(int pane, const std::string& text) {
    if (m_wndStatusBar == nullptr)
        return;
    const wxString shown = wxString::FromUTF8(text);
    if (m_wndStatusBar->GetStatusText(pane) == shown)
        return;
    if (shown.empty()) {
        m_wndStatusBar->SetStatusText(shown, pane);
        FitPanes();
    } else {
        FitPanes(pane, shown);
        m_wndStatusBar->SetStatusText(shown, pane);
    }
}

void CMainFrame::ShowMessage(const std::string& text) {
    ShowPaneText(MESSAGE_PANE, text);
}

void CMainFrame::ShowDesignNotice(const std::string& text) {
    ShowPaneText(DESIGN_NOTICE_PANE, text);
}

void CMainFrame::ShowPortReport(const std::string& text) {
    ShowPaneText(PORT_REPORT_PANE, text);
}

void CMainFrame::ShowRecordNotice(const std::string& text) {
    ShowPaneText(RECORD_NOTICE_PANE, text);
}

void CMainFrame::ShowShopFloor(const std::string& text) {
    ShowPaneText(SHOP_FLOOR_PANE, text);
}

void CMainFrame::ShowMachineState(const std::string& text) {
    ShowPaneText(MACHINE_STATE_PANE, text);
}

std::string CMainFrame::PaneText(int pane) const {
    return m_wndStatusBar ? m_wndStatusBar->GetStatusText(pane).utf8_string() : std::string();
}

std::string CMainFrame::MachineState() const {
    return PaneText(MACHINE_STATE_PANE);
}

std::string CMainFrame::PortReport() const {
    return PaneText(PORT_REPORT_PANE);
}

std::string CMainFrame::DesignNotice() const {
    return PaneText(DESIGN_NOTICE_PANE);
}

std::string CMainFrame::RecordNotice() const {
    return PaneText(RECORD_NOTICE_PANE);
}

std::string CMainFrame::ShopFloor() const {
    return PaneText(SHOP_FLOOR_PANE);
}

std::string CMainFrame::PaneToolTip(int pane) const {
    if (m_wndStatusBar == nullptr || pane < 0 || pane >= PANE_COUNT)
        return {};
    const wxString text = m_wndStatusBar->GetStatusText(pane);
    wxRect field;
    if (text.empty() || !m_wndStatusBar->GetFieldRect(pane, field))
        return {};
    return m_wndStatusBar->GetTextExtent(text).x + PANE_TEXT_INSET > field.width
               ? text.utf8_string()
               : std::string();
}

void CMainFrame::ShowToolTipAt(const wxPoint& point) {
    std::string tip;
    for (int pane = 0; pane < PANE_COUNT; ++pane) {
        wxRect field;
        if (m_wndStatusBar->GetFieldRect(pane, field) && field.Contains(point)) {
            tip = PaneToolTip(pane);
            break;
        }
    }
    const wxString shown = wxString::FromUTF8(tip);
    if (m_wndStatusBar->GetToolTipText() == shown)
        return;
    if (shown.empty())
        m_wndStatusBar->UnsetToolTip();
    else
        m_wndStatusBar->SetToolTip(shown);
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
