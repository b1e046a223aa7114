// The view: the only content of the main window. Its paint routine shows the
// start-up screen and checks the machine connection; it receives every
// machine command of the menu and the tool bar and opens the operator dialogs
// through its launchers; it draws the sequin marks of a design.
//
// Everything the view shows is drawn into its image (Canvas()); a paint
// copies the image to the screen. A loaded design's plot, marks and count
// are the run control's (CRunControl); the view keeps what the start-up
// check finds and paints.
#pragma once

#include "control/RunControl.h"
#include "control/RunWindow.h"
#include "design/KeptOriginalFolders.h"
#include "drawing/SequinDrawing.h"
#include "link/MachinePort.h"
#include "platform/window/CanvasWindow.h"

#include <cstdint>
#include <string>

class CTessaroDoc;

class CTessaroView : public platform::CanvasWindow, public RunWindow {
public:
    CTessaroView(wxWindow* parent, CTessaroDoc* document);
    ~CTessaroView() override;

    CTessaroDoc* GetDocument() const { return m_pDocument; }

    // ---- Commands (the view's command map) ----
    // True when the command belongs to the view and was run.
    bool OnCmdMsg(int command);
    static bool HandlesCommand(int command);

    // "&Design Load" (the run control): returns when the design is closed.
    void OnDesignLoad() { m_runControl.OnDesignLoad(); }
    // "&Design Load" of a file named on the command line.
    void OnDesignLoad(const std::string& path) { m_runControl.OnDesignLoad(path); }
    // Loads `path` as Design Load does once the start-up check has run.
    void LoadDesignWhenReady(const std::string& path) { m_strPendingDesign = path; }
    void OnMachine() override;
    void OnRepeat() override;
    void OnInitialize();
    void OnMachineLine();
    void OnDisplaySetting();
    void OnCommError() { m_runControl.OnCommError(); }
    // The Design set-up dialog with every button usable (the command map's).
    SetupAction OnDesignSetup() { return OnDesignSetup(std::string()); }
    SetupAction OnDesignSetup(const std::string& repeatRefusal) override;
    StopChoice ShowWorkEnd() override;
    // The run control of the view's designs.
    const CRunControl& RunControl() const { return m_runControl; }

    // Waits for the end of a frame movement of length n (the run control's).
    AckResult WaitForAck(std::int32_t n) { return m_runControl.WaitForAck(n); }
    // The filter of the Design Load file dialog.
    static constexpr const char* DESIGN_FILE_FILTER = CRunControl::DESIGN_FILE_FILTER;

    // ---- Drawing ----
    // One sequin mark, in the view's monitor type and screen width.
    MarkBounds DrawSequin(const SequinMark& mark) override;
    // The client size in pixels.
    int ClientWidth() const override;
    int ClientHeight() const override;
    // Shows the image now, or at most every ~16 ms during long work.
    void RefreshViewNow() override;
    void RefreshViewThrottled() override;
    // Shows only the marks drawn since the last refresh (a run refreshes
    // while the machine works a move, so the copy to the screen must be short).
    void RefreshDrawnMarks() override;
    // Text of the status bar's first pane.
    void SetStatusBarText(const std::string& text) override;

    // ---- Machine port (the view's line settings live in m_port) ----
    // Opens (or resets) the port and tells the operator why the line cannot
    // serve, if it cannot: the status bar's second pane and one line on
    // standard error.
    void OpenMachinePort();
    void ReopenMachinePort() override;
    void ShowMachineState(MachineState state) override;
    void ShowDesignName(const std::string& name) override;
    void CloseMachinePort() { m_port.CloseMachinePort(); }
    std::int32_t SendByte(std::uint8_t b) { return m_port.SendByte(b); }
    CMachinePort& MachinePort() { return m_port; }

    CMachinePort m_port;

    // What the start-up check (and Initialize) found: the machine is ready
    // (1), its last status reply, the last status line painted.
    std::uint8_t m_bMachineReady = 0;
    std::uint8_t m_reply = 0;
    std::string m_strStatus;
    // The plot frame the start-up paint places from the client size.
    std::int32_t m_plotLeft = 0;
    std::int32_t m_plotRight = 0;
    std::int32_t m_plotTop = 0;
    std::int32_t m_plotBottom = 0;

protected:
    // The start-up screen; see TessaroView.cpp.
    void OnDraw(platform::DrawingContext& paintContext) override;
    // In state 0 paints draw nothing of their own: what was drawn into the
    // view (a design) stays when the toolkit repaints it.
    bool ContentsFollowEveryPaint() const override;

private:
    // ---- What the run control asks of the window (RunWindow) ----
    platform::ViewCanvas& ViewImage() override { return Canvas(); }
    int ScreenWidth() const override;
    void RequestRepaint() override { Refresh(); }
    void BlockOperatorInput(bool block) override;
    void KeepScreenAlive() override;
    StopChoice ShowCommErrorDialog(const CommErrorReport& report) override;
    ResumeAnswer AskResume(const ResumePoint& point, const MarkResumeAfter& markAfter) override;
    bool MachineIsReady() const override { return m_bMachineReady == 1; }
    std::optional<std::string> ChooseDesignFile(const char* filter) override;
    void ShowOperatorMessage(const std::string& text, OperatorMessageKind kind) override;
    void TellKeptOriginal(const std::string& stitchPath, const std::string& keptPath) override;
    bool AskOperator(const std::string& question) override;
    std::unique_ptr<RunWaitNotice> OpenWaitNotice(const std::string& buttonText) override;

    // Lift the input block, disable the view: the first steps of a launcher.
    void PrepareForDialog();
    // The reports of a status reply, shared by the start-up paint and
    // Initialize: the two grey mismatch lines, or the yellow not-connected line.
    void ShowMismatchReport(platform::DrawingContext& dc);
    void ShowNotConnectedReport(platform::DrawingContext& dc);

    CTessaroDoc* m_pDocument;
    CRunControl m_runControl;
    std::string m_strPendingDesign;
    KeptOriginalFolders m_keptOriginalFolders;
    // Pixels the marks drawn since the last refresh touched.
    MarkBounds m_unshownMarks;
};
