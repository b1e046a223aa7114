/*
 * Brings the running program into one state after another and has the camera save what it shows,
 * with a table that ties each picture's name to the function that takes it. Start-up pictures wait
 * for the first paint and then compare the machine state with the one they need. Dialog pictures
 * open a dialog through the program's own handlers. Pictures of loads and runs pass RunDesignLoad
 * a script whose callbacks press the buttons an operator would press and note in local variables
 * what came up, which is judged once the load returns. The pictures share one program, so what one
 * leaves in the view or the settings is there for the next.
 */
#include "harness/Pictures.h"

#include "dialogs/Designed_INIT.h"
#include "dialogs/ResumeRun.h"
#include "dialogs/WorkEND.h"
#include "drawing/SequinDrawing.h"
#include "harness/Camera.h"
#include "harness/Harness.h"
#include "harness/ScriptedLoad.h"
#include "platform/window/CanvasWindow.h"
#include "platform/window/WaitNotice.h"
#include "run/RunSettings.h"
#include "shell/MainFrm.h"
#include "shell/Tessaro.h"
#include "shell/TessaroView.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

namespace {

// The first paint of the view runs the start-up check; it comes once the
// frame is on the screen.
constexpr auto HARNESS_STARTUP_WAIT = std::chrono::seconds(10);
// Keeps the wait for the first paint from using a whole processor core.
constexpr auto HARNESS_POLL_PAUSE = std::chrono::milliseconds(5);

// What the communication error dialog shows after an unanswered movement.
constexpr std::int32_t HARNESS_COMM_ERROR_CODE = 380;
constexpr std::string_view HARNESS_COMM_ERROR_LINE1 = " ";
constexpr std::string_view HARNESS_COMM_ERROR_LINE2 = "Press the 'Rester' key.";

// Always false, so that a picture can give its reason and fail in one return statement.
bool Refuse(const std::string& picture, const std::string& why) {
    std::fprintf(stderr, "tessaro-harness: no picture %s: %s\n", picture.c_str(), why.c_str());
    return false;
}

// Puts a process-wide value back as it was when the picture is taken.
template <typename T> class ScopedValue {
public:
    // The member initialisers save the old value before the body overwrites it. The object keeps a
    // reference, so the value must outlive it.
    ScopedValue(T& value, T picture) : m_value(value), m_saved(value) {
        m_value = std::move(picture);
    }
    // Runs on every way out of the scope, including the early returns through Refuse.
    ~ScopedValue() { m_value = std::move(m_saved); }
    // A copy would put the old value back a second time, at a moment of its own.
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& m_value;
    T m_saved;
};

// Returns at once when the view has been painted before, so any picture may call it whatever ran
// earlier. The steady clock keeps the limit right when the system time is changed.
bool StartupCheckDone(Harness& harness) {
    const platform::CanvasWindow& canvas = harness.view;
    const auto deadline = std::chrono::steady_clock::now() + HARNESS_STARTUP_WAIT;
    while (canvas.PaintCount() == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // The pictures run inside a handler of the main loop, so no paint arrives unless events
        // are handled here. With `true`, a call during another Yield returns quietly instead of
        // raising an assertion.
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(HARNESS_POLL_PAUSE);
    }
    return true;
}

// The main window right after the start-up check, when the check ended as
// `expected` says.
bool StartupPicture(Harness& harness, const std::string& name, bool (*expected)(Harness&),
                    const std::string& otherwise) {
    // Has to come first: the first paint runs the start-up check, and the states `expected` reads
    // mean nothing before it.
    if (!StartupCheckDone(harness))
        return Refuse(name, "the view was never painted");
    // Tested before the picture is taken, so a screen in another state is never saved under this
    // name.
    if (!expected(harness))
        return Refuse(name, otherwise);
    return harness.camera.SaveMainWindow(name);
}

bool MachineReady(Harness& harness) {
    return harness.view.m_bMachineReady == 1;
}

// A mismatch leaves the check to be repeated at every paint.
bool MachineMismatch(Harness& harness) {
    return harness.view.m_bMachineReady != 1 && g_startupState == 1;
}

// An empty port report tells a machine that stays silent from a line that could not be opened, the
// case LineUnusable takes.
bool MachineSilent(Harness& harness) {
    return harness.view.m_bMachineReady != 1 && g_startupState == 0 &&
           harness.frame.PortReport().empty();
}

bool LineUnusable(Harness& harness) {
    return harness.view.m_bMachineReady != 1 && !harness.frame.PortReport().empty();
}

bool MainWindow(Harness& harness) {
    return StartupPicture(harness, "main-window", MachineReady,
                          "the machine did not answer ready to the status query");
}

bool MainWindowMismatch(Harness& harness) {
    return StartupPicture(harness, "main-window-mismatch", MachineMismatch,
                          "the machine did not answer that it runs another program");
}

bool MainWindowNotConnected(Harness& harness) {
    return StartupPicture(harness, "main-window-not-connected", MachineSilent,
                          "the machine answered the status query, or its line could not be opened");
}

bool MainWindowNoLine(Harness& harness) {
    return StartupPicture(harness, "main-window-no-line", LineUnusable,
                          "the machine's line could be opened");
}

// A few marks as a preview and a run draw them, below the splash: the start
// mark, preview dots and one run mark of every unit.
bool MainWindowSequins(Harness& harness) {
    // Only the paint is awaited; the marks can be drawn whatever the machine answered.
    if (!StartupCheckDone(harness))
        return Refuse("main-window-sequins", "the view was never painted");
    CTessaroView& view = harness.view;
    const int y = view.ClientHeight() / 2 + 170;
    // The row is centred: in a client area 1366 wide it starts at 433, the dots follow at 457,
    // 481, 505 and 529, and the run marks go from 573 to 933, as far right of the middle (683) as
    // the start is left of it.
    const int left = view.ClientWidth() / 2 - 250;
    SequinMark mark{left, y, false, PREVIEW_MARK_COLOUR, 0, 0.12, g_currentSize};
    view.DrawSequin(mark);
    // Set after the first mark is drawn, so that only that one appears as the start.
    mark.startMarked = 1;
    for (int i = 1; i < 5; ++i) {
        mark.x = left + i * 24;
        view.DrawSequin(mark);
    }
    mark.filled = true;
    for (int unit = 1; unit <= 10; ++unit) {
        mark.x = left + 100 + unit * 40;
        mark.colour = UnitColour(unit);
        view.DrawSequin(mark);
    }
    return harness.camera.SaveMainWindow("main-window-sequins");
}

// The demo session: load the design, look at its preview, SEND it, end the
// transfer and EXIT; the preview and the finished run are saved on the way.
bool Demo(Harness& harness) {
    // Asked before the load, because without a ready machine the load would do nothing and the
    // refusal below would give a misleading reason.
    if (!StartupCheckDone(harness) || !MachineReady(harness))
        return Refuse("demo", "the machine did not answer ready, so Design Load does nothing");
    // Starts true and is only ever lowered, so by itself it does not show that a picture was
    // taken; `setupShown` and `sent` are checked at the end for that.
    bool saved = true;
    bool sent = false;
    int setupShown = 0;
    LoadScript script;
    // Called for each dialog that opens during the load; its type decides the answer. The captured
    // locals are safe to refer to because they live until RunDesignLoad has returned.
    script.answerDialog = [&](DialogBase& dialog) {
        if (dynamic_cast<CDesigned_INIT*>(&dialog) != nullptr) {
            // The set-up dialog comes up before the run and again after it. The first time it is
            // saved with the preview behind it and answered with SEND, later with EXIT, which also
            // ends the session when the run failed.
            if (++setupShown == 1) {
                saved = harness.camera.SaveMainWindow("demo-preview") && saved;
                std::printf("tessaro-harness: %s previewed, %ld sequins; SEND\n",
                            g_designFileName.c_str(),
                            static_cast<long>(harness.view.RunControl().StitchCount()));
                // Shows the line before the long transfer starts, even when standard output is a
                // file or a pipe.
                std::fflush(stdout);
                dialog.PressButton(CDesigned_INIT::IDC_SEND);
            } else {
                dialog.PressButton(CDesigned_INIT::IDC_EXIT);
            }
        } else if (dynamic_cast<CWorkEND*>(&dialog) != nullptr) {
            sent = true;
            // The camera is called before `&& saved`, so this picture is taken even when the one
            // of the preview failed.
            saved = harness.camera.SaveMainWindow("demo-run-finished") && saved;
            std::printf("tessaro-harness: transfer completed; EXIT\n");
            std::fflush(stdout);
            dialog.PressButton(CWorkEND::IDC_EXIT);
        } else {
            // A dialog the script does not expect is dismissed, since nobody is there to answer it
            // and it would hold up the load.
            dialog.PressEscape();
        }
    };
    if (!RunDesignLoad(harness, script))
        return Refuse("demo", "the design was not loaded and sent");
    if (setupShown == 0)
        return Refuse("demo", "the design was never previewed");
    // Without this check a run that broke off would count as a success although demo-run-finished
    // was never saved.
    if (!sent)
        return Refuse("demo", "the run did not reach the end of the transfer");
    return saved;
}

// The handler shows its dialog from within this call, and the camera saves and closes it there, so
// the lambda can refer to `harness` without outliving it. The other dialog pictures work the same
// way.
bool About(Harness& harness) {
    return harness.camera.SaveDialogOpenedBy("about", [&] { harness.app.OnAppAbout(); });
}

bool SystemPreferences(Harness& harness) {
    return harness.camera.SaveDialogOpenedBy("system-preferences",
                                             [&] { harness.view.OnMachine(); });
}

bool RepeatSetting(Harness& harness) {
    return harness.camera.SaveDialogOpenedBy("repeat-setting", [&] { harness.view.OnRepeat(); });
}

bool DesignSetup(Harness& harness) {
    return harness.camera.SaveDialogOpenedBy("design-setup", [&] { harness.view.OnDesignSetup(); });
}

// The dialog is opened directly, so neither a design nor a finished run is needed.
bool TransferCompleted(Harness& harness) {
    return harness.camera.SaveDialogOpenedBy("transfer-completed",
                                             [&] { harness.view.ShowWorkEnd(); });
}

bool CommunicationError(Harness& harness) {
    // The report is made up here, so the picture needs no machine that really fails to answer.
    const CommErrorReport report{HARNESS_COMM_ERROR_CODE, std::string(HARNESS_COMM_ERROR_LINE1),
                                 std::string(HARNESS_COMM_ERROR_LINE2)};
    RunWindow& window = harness.view;
    return harness.camera.SaveDialogOpenedBy("communication-error",
                                             [&] { window.ShowCommErrorDialog(report); });
}

bool DisplaySetting(Harness& harness) {
    return harness.camera.SaveDialogOpenedBy("display-setting",
                                             [&] { harness.view.OnDisplaySetting(); });
}

// The text of the status bar's first pane: the run's progress during a run.
std::string StatusText(Harness& harness) {
    // A frame without a status bar gives an empty text, which RunInProgress treats as progress not
    // shown.
    const wxStatusBar* bar = harness.frame.GetStatusBar();
    return bar != nullptr ? bar->GetStatusText(0).utf8_string() : std::string();
}

// Restores the wait notice's hook the picture replaced.
class ScopedNoticeHook {
public:
    // SetHook installs the new hook and hands back the former one, so both happen in this one
    // initialiser.
    explicit ScopedNoticeHook(platform::WaitNotice::Hook hook)
        : m_saved(platform::WaitNotice::SetHook(std::move(hook))) {}
    ~ScopedNoticeHook() { platform::WaitNotice::SetHook(std::move(m_saved)); }
    ScopedNoticeHook(const ScopedNoticeHook&) = delete;
    ScopedNoticeHook& operator=(const ScopedNoticeHook&) = delete;

private:
    platform::WaitNotice::Hook m_saved;
};

// A session of runs that the machine leaves unfinished: the emulator stops
// sending its ready byte after some packets (--stop-ready-after), the run's
// wait notice appears, and its button aborts the run. Each SEND of the
// session asks the resume question once a run was aborted.
struct StalledRunScript {
    // How many times the set-up dialog presses SEND before EXIT.
    int sends = 1;
    // Called with the wait notice of a run before its button is pressed.
    std::function<void(platform::WaitNotice&)> atNotice;
    // Called with the resume question; it presses a button. Empty: Start again.
    std::function<void(DialogBase&)> atResume;
};

// The zeros let a caller tell a session that never stalled (no notices) from one that stalled but
// was not asked to resume.
struct StalledRunResult {
    bool loaded = false;
    int notices = 0;
    int resumeQuestions = 0;
};

// Plays the whole session and leaves the judgement to the caller. With two sends and an atResume
// the order is: set-up, SEND; notice, pressed, run aborted; set-up, SEND; resume question,
// answered by atResume; set-up, EXIT.
StalledRunResult RunStalledSession(Harness& harness, const StalledRunScript& run) {
    StalledRunResult result;
    int sent = 0;
    bool resumeDone = false;
    ScopedNoticeHook notices([&](platform::WaitNotice& notice) {
        // The hook can meet a notice whose button is already pressed; leaving it alone keeps each
        // notice from being counted and photographed twice.
        if (notice.Pressed())
            return;
        ++result.notices;
        if (run.atNotice)
            run.atNotice(notice);
        // Pressed last, while atNotice could still see the notice and the stalled run; the press
        // is what ends the run's waiting.
        notice.Press();
    });
    LoadScript script;
    script.answerDialog = [&](DialogBase& dialog) {
        if (dynamic_cast<CDesigned_INIT*>(&dialog) != nullptr) {
            // Once atResume has answered, the next set-up dialog gets EXIT even if sends are left,
            // so no further run begins. Start again does not set resumeDone, and the remaining
            // sends go on.
            if (sent < run.sends && !resumeDone) {
                ++sent;
                dialog.PressButton(CDesigned_INIT::IDC_SEND);
            } else {
                dialog.PressButton(CDesigned_INIT::IDC_EXIT);
            }
        } else if (dynamic_cast<CResumeRun*>(&dialog) != nullptr) {
            ++result.resumeQuestions;
            if (run.atResume) {
                run.atResume(dialog);
                resumeDone = true;
            } else {
                dialog.PressButton(CResumeRun::IDC_START_AGAIN);
            }
        } else {
            dialog.PressEscape();
        }
    };
    result.loaded = RunDesignLoad(harness, script);
    return result;
}

// What every picture that loads a design needs; `name` is only used in the refusal.
bool ReadyForRuns(Harness& harness, const std::string& name) {
    if (!StartupCheckDone(harness) || !MachineReady(harness))
        return Refuse(name, "the machine did not answer ready, so Design Load does nothing");
    if (harness.design.empty())
        return Refuse(name, "no design was given (--design)");
    return true;
}

constexpr std::string_view NO_STALL = "the machine never stopped answering in the run; start the "
                                      "emulator with --stop-ready-after N";

// The main window while the run waits for the machine: the marks drawn so
// far in their unit colours and the progress text in the status bar.
bool RunInProgress(Harness& harness) {
    const std::string name = "run-in-progress";
    if (!ReadyForRuns(harness, name))
        return false;
    bool saved = false;
    std::string why;
    StalledRunScript run;
    run.atNotice = [&](platform::WaitNotice&) {
        // Stops at the first notice that was saved or found wrong, so a later one cannot overwrite
        // the picture or the reason.
        if (!why.empty() || saved)
            return;
        // Read while the notice is still up, because the pane shows progress only during a run.
        if (StatusText(harness).find("Sequin ") == std::string::npos)
            why = "the status bar did not show the run's progress";
        else
            saved = harness.camera.SaveMainWindow(name);
    };
    const StalledRunResult result = RunStalledSession(harness, run);
    if (!result.loaded)
        return Refuse(name, "the design was not loaded and sent");
    // The refusals go from the earliest cause to the latest, so the message names what really went
    // wrong: not loaded, never stalled, then no progress shown.
    if (result.notices == 0)
        return Refuse(name, std::string(NO_STALL));
    if (!why.empty())
        return Refuse(name, why);
    return saved;
}

// The resume question at the SEND after an aborted run, and the preview
// behind it with sequin N marked.
bool ResumeQuestion(Harness& harness) {
    const std::string name = "resume-question";
    if (!ReadyForRuns(harness, name))
        return false;
    bool saved = false;
    StalledRunScript run;
    // The first SEND is the run that stalls and is aborted; only the second can raise the
    // question.
    run.sends = 2;
    run.atResume = [&](DialogBase& dialog) {
        saved = harness.camera.SaveDialog(dialog, name);
        // Taken before any button is pressed, because the marked sequin is wanted in the preview
        // while the question is open.
        saved = harness.camera.SaveMainWindow(name + "-preview") && saved;
        dialog.PressButton(CResumeRun::IDC_CANCEL_BUTTON);
    };
    const StalledRunResult result = RunStalledSession(harness, run);
    if (!result.loaded)
        return Refuse(name, "the design was not loaded and sent");
    // No question has two possible causes: without a notice the run never stalled, so there was
    // nothing to resume; with one, the program failed to ask.
    if (result.resumeQuestions == 0)
        return Refuse(name, result.notices == 0 ? std::string(NO_STALL)
                                                : "SEND did not ask to resume the aborted run");
    return saved;
}

// The notice of a machine that waits at a colour change with Colour-Stop
// on. The emulator must stop its ready bytes right after the run's first
// colour-change packet.
bool ColourStopNotice(Harness& harness) {
    const std::string name = "colour-stop-notice";
    if (!ReadyForRuns(harness, name))
        return false;
    // Set before the load so that the run sees it, and put back on every return below.
    ScopedValue<std::int32_t> colourStop(g_colorStop, 1);
    bool saved = false;
    std::string seen;
    StalledRunScript run;
    run.atNotice = [&](platform::WaitNotice& notice) {
        // Only the first notice decides: once its text is in `seen`, a later stall is not looked
        // at.
        if (saved || !seen.empty())
            return;
        seen = notice.Text();
        if (seen.find("stopped at a colour change") != std::string::npos)
            saved = harness.camera.SaveWindow(notice.Window(), name);
    };
    const StalledRunResult result = RunStalledSession(harness, run);
    if (!result.loaded)
        return Refuse(name, "the design was not loaded and sent");
    if (result.notices == 0)
        return Refuse(name, std::string(NO_STALL));
    // Refuses only when the text was the wrong one. With the right text and a failed save the
    // function just returns false.
    if (!saved && seen.find("stopped at a colour change") == std::string::npos)
        return Refuse(name, "the machine did not stop right after a colour change (the notice "
                            "said: " +
                                seen + ")");
    return saved;
}

// The preview of a real DSB file, loaded as the operator loads it.
bool DsbPreview(Harness& harness) {
    const std::string name = "dsb-preview";
    if (!ReadyForRuns(harness, name))
        return false;
    std::string extension = harness.design.extension().string();
    // Makes FILE.DSB pass as ".dsb". The parameter is an unsigned char because tolower is
    // undefined for the negative values a plain char can hold.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".dsb")
        return Refuse(name, "the design is no DSB file");
    bool saved = false;
    bool previewed = false;
    LoadScript script;
    script.answerDialog = [&](DialogBase& dialog) {
        if (dynamic_cast<CDesigned_INIT*>(&dialog) != nullptr) {
            // Saves at the first set-up dialog only, so another one cannot replace the picture.
            // EXIT then leaves without sending anything.
            if (!previewed)
                saved = harness.camera.SaveMainWindow(name);
            previewed = true;
            dialog.PressButton(CDesigned_INIT::IDC_EXIT);
        } else {
            dialog.PressEscape();
        }
    };
    if (!RunDesignLoad(harness, script))
        return Refuse(name, "the design was not loaded");
    if (!previewed)
        return Refuse(name, "the design was never previewed");
    return saved;
}

bool MachineLine(Harness& harness) {
    return harness.camera.SaveDialogOpenedBy("machine-line", [&] { harness.view.OnMachineLine(); });
}

} // namespace

// Built at the first call and the same object ever after, so references and iterators into it stay
// valid. The two flags of a row are inDefaultSet and needsDesign: demo, with both true, is in the
// default set only when a design is given. The functions name their PNG files themselves, so
// renaming a row does not rename its picture.
const std::vector<Picture>& Pictures() {
    static const std::vector<Picture> pictures = {
        {{"main-window", "the start-up screen of a machine that answers ready", true, false},
         MainWindow},
        {{"main-window-mismatch", "the start-up screen of a machine running another program", false,
          false},
         MainWindowMismatch},
        {{"main-window-not-connected", "the start-up screen of a machine that does not answer",
          false, false},
         MainWindowNotConnected},
        {{"main-window-no-line", "the start-up screen when the line cannot be opened", false,
          false},
         MainWindowNoLine},
        {{"main-window-sequins", "a few sequin marks below the splash", true, false},
         MainWindowSequins},
        {{"demo", "load, preview, SEND, EXIT: demo-preview.png, demo-run-finished.png", true, true},
         Demo},
        {{"about", "the About box", true, false}, About},
        {{"system-preferences", "the System Preferences dialog", true, false}, SystemPreferences},
        {{"repeat-setting", "the Repeat setting dialog", true, false}, RepeatSetting},
        {{"design-setup", "the Design set-up dialog", true, false}, DesignSetup},
        {{"transfer-completed", "the end-of-transfer dialog", true, false}, TransferCompleted},
        {{"communication-error", "the communication error dialog of a movement time-out", true,
          false},
         CommunicationError},
        {{"display-setting", "the Display Setting dialog", true, false}, DisplaySetting},
        {{"machine-line", "the Machine line dialog", true, false}, MachineLine},
        {{"run-in-progress", "a run the machine stopped answering in (--stop-ready-after)", false,
          true},
         RunInProgress},
        {{"resume-question",
          "the resume question after an aborted run: resume-question-preview.png too", false, true},
         ResumeQuestion},
        {{"colour-stop-notice",
          "the notice of a machine stopped at a colour change with Colour-Stop on", false, true},
         ColourStopNotice},
        {{"dsb-preview", "the preview of a DSB design (--design FILE.dsb)", false, true},
         DsbPreview},
    };
    return pictures;
}

// Copies just the part the command line needs, so options can be parsed without a Harness or a
// running program.
std::vector<PictureName> PictureNames() {
    std::vector<PictureName> names;
    for (const Picture& picture : Pictures())
        names.push_back(picture.name);
    return names;
}
