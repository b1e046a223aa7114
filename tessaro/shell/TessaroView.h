// The view: the only content of the main window. Its paint routine shows the
// start-up screen and checks the machine connection; it receives every
// machine command of the menu and the tool bar and opens the operator dialogs
// through its launchers; it draws the sequin marks of a design.
//
// Everything the view shows is drawn into its image (Canvas()); a paint
// copies the image to the screen.
#pragma once

#include "platform/window/CanvasWindow.h"
#include "link/MachinePort.h"
#include "platform/dialog/MessageBox.h"
#include "drawing/SequinDrawing.h"

#include <cstdint>
#include <string>

class CTessaroDoc;
struct DesignSession;

class CTessaroView : public platform::CanvasWindow {
public:
    CTessaroView(wxWindow* parent, CTessaroDoc* document);
    ~CTessaroView() override;

    CTessaroDoc* GetDocument() const { return m_pDocument; }

    // ---- Commands (the view's command map) ----
    // True when the command belongs to the view and was run.
    bool OnCmdMsg(int command);
    static bool HandlesCommand(int command);

    void OnDesignLoad();
    void OnMachine();
    void OnRepeat();
    void OnInitialize();
    void OnMachineLine();
    void OnDisplaySetting();
    void OnCommError();
    void OnDesignSetup();
    void ShowWorkEnd();

    // ---- Run control (TessaroViewDesignLoad/Run/Positioning.cpp) ----
    // Waits for the end of a frame movement of length n: 0 done, 1 stopped
    // or given up after the time-out (communication error dialog, port reset).
    // The caller empties the receive queue before it asks for the movement.
    int WaitForAck(std::int32_t n);
    // The filter of the Design Load file dialog.
    static const char* const kDesignFileFilter;

    // ---- Drawing ----
    // One sequin mark at the pixel point (x, y); filled in a run pass.
    void DrawSequin(std::int32_t x, std::int32_t y, bool filled);
    // The client size in pixels.
    int ClientWidth() const;
    int ClientHeight() const;
    // Shows the image now, or at most every ~16 ms during long work.
    void RefreshViewNow();
    void RefreshViewThrottled();
    // Shows only the marks drawn since the last refresh (a run refreshes
    // between two packets, so the copy to the screen must be short).
    void RefreshDrawnMarks();
    // Text of the status bar's first pane.
    void SetStatusBarText(const std::string& text);

    // ---- Machine port (the view's line settings live in m_port) ----
    // Opens the port and tells the operator why the line cannot serve, if
    // it cannot: the status bar's second pane and one line on standard error.
    void OpenMachinePort();
    void CloseMachinePort() { m_port.CloseMachinePort(); }
    std::int32_t SendByte(std::uint8_t b) { return m_port.SendByte(b); }
    CMachinePort& MachinePort() { return m_port; }

    // ---- Members shared with the run control and the design drawing ----
    std::uint8_t m_bMachineReady = 0;
    CMachinePort m_port;
    std::uint8_t m_reply = 0;
    std::string m_strStatus;
    std::int32_t m_plotLeft = 0;
    std::int32_t m_plotRight = 0;
    std::int32_t m_plotTop = 0;
    std::int32_t m_plotBottom = 0;
    double m_plotX = 0.0;
    double m_plotY = 0.0;
    double m_plotScale = 0.0;
    double m_designSpanX = 0.0;
    double m_designSpanY = 0.0;
    std::int32_t m_plotMinX = 0;
    std::int32_t m_plotMaxX = 0;
    std::int32_t m_plotMinY = 0;
    std::int32_t m_plotMaxY = 0;
    std::int32_t m_markX = 0;
    std::int32_t m_markY = 0;
    platform::Rgb m_markColor{0, 0, 0};
    int m_bStartMarked = 0;
    std::int32_t m_stitchCount = 0;

protected:
    // The start-up screen; see TessaroView.cpp.
    void OnDraw(platform::DrawingContext& paintContext) override;
    // In state 0 paints draw nothing of their own: what was drawn into the
    // view (a design) stays when the toolkit repaints it.
    bool ContentsFollowEveryPaint() const override;

private:
    // The steps of a design load and its run loop; see the run-control files.
    void BlackenView();
    bool LoadDesignFile(DesignSession& session);
    bool ReadLoadedDesign(DesignSession& session);
    void RunDesignLoop(DesignSession& session);
    enum class PassEnd { Preview, RunAgain, Close, Aborted, Failed };
    PassEnd RunPass(DesignSession& session);
    bool WaitUntilMachineReady(DesignSession& session, int packetsSent);
    void ReportLostLine();
    bool StartRun(DesignSession& session);
    void PositionFrame(std::int32_t offsetX, std::int32_t offsetY);
    void TraceDesign(const DesignSession& session);
    bool SendFrameMove(std::int32_t dx, std::int32_t dy);
    bool RewriteHeader(DesignSession& session, int lastSlot);
    void CloseDesign(DesignSession& session);
    void ShowDesignError(const std::string& path, const std::string& what);
    // A message box of the run control; operator input is unblocked for it.
    void ShowOperatorMessage(const std::string& text, MessageBoxIcon icon);
    std::string RunStatusText() const;

    // Lift the input block, disable the view: the first steps of a launcher.
    void PrepareForDialog();
    // The reports of a status reply, shared by the start-up paint and
    // Initialize: the two grey mismatch lines, or the yellow not-connected line.
    void ShowMismatchReport(platform::DrawingContext& dc);
    void ShowNotConnectedReport(platform::DrawingContext& dc);

    CTessaroDoc* m_pDocument;
    // Pixels the marks drawn since the last refresh touched.
    MarkBounds m_unshownMarks;
};
