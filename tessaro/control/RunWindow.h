// What the run control needs of the window, and nothing more: the view's
// image and its marks, showing it, the status bar, blocking operator input,
// the operator dialogs (each answers with its result as a value), the file
// chooser, message boxes, the wait notice, whether the start-up check found
// the machine ready, and the opening of the machine port with its report.
// The view implements it; tests implement it without a display.
#pragma once

#include "drawing/SequinDrawing.h"
#include "platform/canvas/ViewCanvas.h"
#include "run/ResumeAnswer.h"
#include "run/ResumePoint.h"
#include "run/RunSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

enum class OperatorMessageKind { Information, Warning, Error };

// What the last look at the machine found, as the status bar shows it.
enum class MachineState { Connected, NotConnected, OtherProgram, LineLost, FrameMoving };
// "Machine: connected", ...
const char* MachineStateText(MachineState state);
// The state a status reply tells.
MachineState MachineStateFromReply(std::uint8_t reply);

// The button that closed the Design set-up dialog, by its stored code.
enum class SetupAction : std::int32_t {
    Exit = SETUP_EXIT,
    Send = SETUP_SEND,
    Edge = SETUP_EDGE,
    Middle = SETUP_MIDDLE,
    Trace = SETUP_TRACE,
    Repeat = SETUP_REPEAT,
    Machine = SETUP_MACHINE,
};
// The answer of the end-of-transfer and communication error dialogs.
enum class StopChoice : std::int32_t { RunAgain = STOP_RUN_AGAIN, End = STOP_END };

// What the communication error dialog shows: its "Error Code" and two lines.
struct CommErrorReport {
    std::int32_t code = 0;
    std::string line1;
    std::string line2;
};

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
    // One sequin mark, as the mark says (its point, colour, size and scale);
    // answers with the pixels it may have touched.
    virtual MarkBounds DrawSequin(const SequinMark& mark) = 0;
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

    // ---- Dialogs: each runs modally and answers with its result ----
    // The Design set-up dialog. `repeatRefusal` says why "Repeat setting"
    // cannot be used for this design (the button is disabled); empty: it can.
    virtual SetupAction OnDesignSetup(const std::string& repeatRefusal) = 0;
    // The System Preferences and the Repeat setting change the run
    // settings (unit sizes and switches; repeat counts and intervals).
    virtual void OnMachine() = 0;
    virtual void OnRepeat() = 0;
    virtual StopChoice ShowWorkEnd() = 0;
    // The communication error dialog showing `report`; no port reset.
    virtual StopChoice ShowCommErrorDialog(const CommErrorReport& report) = 0;
    // Marks sequin N on the view; answers with the view's pixels the mark covers.
    using MarkResumeAfter = std::function<MarkBounds(std::int32_t after)>;
    // The resume question for `point`. `markAfter` is called with N when it
    // opens and whenever N changes; the question stands clear of the mark.
    virtual ResumeAnswer AskResume(const ResumePoint& point, const MarkResumeAfter& markAfter) = 0;
    // The file-open dialog with `filter`; empty when cancelled.
    virtual std::optional<std::string> ChooseDesignFile(const char* filter) = 0;
    virtual void ShowOperatorMessage(const std::string& text, OperatorMessageKind kind) = 0;
    // The stitch file `stitchPath` is now a compiled design; its original
    // bytes are kept at `keptPath`.
    virtual void TellKeptOriginal(const std::string& stitchPath, const std::string& keptPath) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool AskOperator(const std::string& question) = 0;
    // A notice with one button (nothing is shown until its first Show).
    virtual std::unique_ptr<RunWaitNotice> OpenWaitNotice(const std::string& buttonText) = 0;

    // ---- The machine ----
    // The start-up check (or Initialize) found the machine ready.
    virtual bool MachineIsReady() const = 0;
    // Resets the machine port (CMachinePort::ReopenMachinePort) and tells
    // the operator why the line cannot serve, if it cannot.
    virtual void ReopenMachinePort() = 0;
    // The window title names the loaded design; an empty name gives the
    // program's own title back.
    virtual void ShowDesignName(const std::string& name) = 0;
    // The status bar's machine-state pane.
    virtual void ShowMachineState(MachineState state) = 0;
};
