// The main frame: maximised, with a caption and a system menu only (no
// sizing border, no minimise or maximise box), the menu, the tool bar, the
// status bar with its panes and the accelerators. It routes every
// command: first to the view, then to its own (empty) handlers, then to the
// application.
#pragma once

#include <wx/frame.h>
#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

class CTessaroDoc;
class CTessaroView;
class wxPoint;
class wxStatusBar;
class wxTimer;
class wxToolBar;

class CMainFrame : public wxFrame {
public:
    // The window style the frame is created with.
    static long MainFrameStyle();

    explicit CMainFrame(CTessaroDoc* document);
    ~CMainFrame() override;

    // Creates the window, its bars and its view. False (after the debug
    // trace) when a bar cannot be created.
    bool CreateMainFrame();

    CTessaroView* GetView() const { return m_pView; }
    CTessaroDoc* GetDocument() const { return m_pDocument; }
    wxToolBar* GetToolBarWindow() const { return m_wndToolBar; }
    wxStatusBar* GetStatusBarWindow() const { return m_wndStatusBar; }

    // Runs a command as the menu, the tool bar or an accelerator does.
    void RouteCommand(int command);
    // Commands the view and the frame do not take go here (the application).
    void SetApplicationCommands(std::function<bool(int)> handler) {
        m_appCommands = std::move(handler);
    }

    // "<document title> - Glimra Tavren".
    void UpdateFrameTitle();

    // Shows the Caps Lock, Num Lock and Scroll Lock panes as the keys are.
    void UpdateIndicators();

    // Each pane is as wide as its whole text while the bar has room; the
    // message pane's text is kept whole before the notice and the report.
    // The message pane (the first).
    void ShowMessage(const std::string& text);
    // The machine-state pane: what the last look at the machine found.
    void ShowMachineState(const std::string& text);
    // What the load of the design told (where a stitch file's original is
    // kept); empty hides it.
    void ShowDesignNotice(const std::string& text);
    // Why the machine's line cannot serve; empty hides it.
    void ShowPortReport(const std::string& text);
    // Why the production record is not kept; empty hides it.
    void ShowRecordNotice(const std::string& text);
    // Whether the shop floor's broker is reached; empty hides it.
    void ShowShopFloor(const std::string& text);
    std::string MachineState() const;
    std::string DesignNotice() const;
    std::string PortReport() const;
    std::string RecordNotice() const;
    std::string ShopFloor() const;
    // The whole text of a pane too narrow for it (its tooltip), else empty.
    std::string PaneToolTip(int pane) const;

private:
    bool PreCreateWindow(long& style);
    int OnCreate();
    bool CreateToolBarWindow();
    bool CreateStatusBarWindow();
    // Widths for the panes' texts, `pendingText` standing for the text of
    // `pendingPane`, which is about to be shown.
    void FitPanes(int pendingPane = -1, const wxString& pendingText = wxString());
    int TextWidth(const wxString& text) const;
    void ShowPaneText(int pane, const std::string& text);
    std::string PaneText(int pane) const;
    void ShowToolTipAt(const wxPoint& point);
    void BuildMenuBar();
    void HoldBarsUntilShown();
    void BuildAccelerators();
    void OnMenuCommand(wxCommandEvent& event);

    wxStatusBar* m_wndStatusBar = nullptr;
    wxToolBar* m_wndToolBar = nullptr;
    CTessaroDoc* m_pDocument;
    CTessaroView* m_pView = nullptr;
    wxTimer* m_indicatorTimer = nullptr;
    std::function<bool(int)> m_appCommands;
    std::vector<int> m_paneWidths;
};
