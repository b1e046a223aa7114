// What the run control needs of the window, and nothing more: the view's
// image and its marks, showing it, the status bar, blocking operator input,
// the operator dialogs (which report through the run settings), the file
// chooser, message boxes, the wait notice and the opening of the machine
// port with its report. The view implements it; tests implement it without
// a display.
#pragma once

#include "platform/canvas/ViewCanvas.h"
#include "run/ResumePoint.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

enum class OperatorMessageKind { Information, Warning, Error };

// What the last look at the machine found, as the status bar shows it.
enum class MachineState { Connected, NotConnected, OtherProgram, LineLost };
// "Machine: connected", ...
const char* MachineStateText(MachineState state);
// The state a status reply tells.
MachineState MachineStateFromReply(std::uint8_t reply);

// A notice shown during a long wait with one button; the wait goes on.
class RunWaitNotice {
public:
    virtual ~RunWaitNotice() = default;
    // Shows the notice (the first time) or changes its text.
    virtual void Show(const std::string& text) = 0;
    // The button (or Escape) was pressed since the notice was made.
    virtual bool Pressed() const = 0;
};

class RunWindow {
public:
    virtual ~RunWindow() = default;

    // ---- The view's image ----
    virtual platform::ViewCanvas& ViewImage() = 0;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    // The primary screen's width in pixels: the sequin radius grows with it.
    virtual int ScreenWidth() const = 0;
    // One sequin mark at the pixel point (x, y); filled in a run pass.
    virtual void DrawSequin(std::int32_t x, std::int32_t y, bool filled) = 0;
    // Shows the whole image now; at most every few milliseconds; only the
    // marks drawn since the last refresh.
    virtual void RefreshViewNow() = 0;
    virtual void RefreshViewThrottled() = 0;
    virtual void RefreshDrawnMarks() = 0;
    // Asks for a repaint once the window handles its events again.
    virtual void RequestRepaint() = 0;
    // Text of the status bar's first pane.
    virtual void SetStatusBarText(const std::string& text) = 0;

    // ---- Operator input ----
    // Blocks (or lifts the block on) operator input; the view stays enabled.
    virtual void BlockOperatorInput(bool block) = 0;
    // Lets the window paint and swallow input once, during long work.
    virtual void KeepScreenAlive() = 0;

    // ---- Dialogs: each runs modally and reports through the run settings ----
    virtual void OnDesignSetup() = 0; // g_setupAction
    virtual void OnMachine() = 0;     // unit sizes and switches
    virtual void OnRepeat() = 0;      // repeat counts and intervals
    virtual void ShowWorkEnd() = 0;   // g_stopChoice
    // The communication error dialog with g_commError*; no port reset.
    virtual void ShowCommErrorDialog() = 0;
    // The resume question for `point`: g_resumeChoice and g_resumeAfter.
    // `afterChanged` is called with N when it opens and whenever N changes.
    virtual void AskResume(const ResumePoint& point,
                           const std::function<void(std::int32_t)>& afterChanged) = 0;
    // The file-open dialog with `filter`; empty when cancelled.
    virtual std::optional<std::string> ChooseDesignFile(const char* filter) = 0;
    virtual void ShowOperatorMessage(const std::string& text, OperatorMessageKind kind) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool AskOperator(const std::string& question) = 0;
    // A notice with one button (nothing is shown until its first Show).
    virtual std::unique_ptr<RunWaitNotice> OpenWaitNotice(const std::string& buttonText) = 0;

    // ---- The machine port ----
    // Resets the machine port (CMachinePort::ReopenMachinePort) and tells
    // the operator why the line cannot serve, if it cannot.
    virtual void ReopenMachinePort() = 0;
    // The window title names the loaded design; an empty name gives the
    // program's own title back.
    virtual void ShowDesignName(const std::string& name) = 0;
    // The status bar's machine-state pane.
    virtual void ShowMachineState(MachineState state) = 0;
};
