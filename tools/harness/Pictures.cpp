#include "harness/Pictures.h"

#include "dialogs/Designed_INIT.h"
#include "dialogs/WorkEND.h"
#include "drawing/SequinDrawing.h"
#include "harness/Camera.h"
#include "harness/Harness.h"
#include "harness/ScriptedLoad.h"
#include "platform/window/CanvasWindow.h"
#include "run/RunSettings.h"
#include "shell/MainFrm.h"
#include "shell/Tessaro.h"
#include "shell/TessaroView.h"

#include <wx/app.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

namespace {

// The first paint of the view runs the start-up check; it comes once the
// frame is on the screen.
constexpr auto HARNESS_STARTUP_WAIT = std::chrono::seconds(10);
constexpr auto HARNESS_POLL_PAUSE = std::chrono::milliseconds(5);

// What the communication error dialog shows after an unanswered movement.
constexpr std::int32_t HARNESS_COMM_ERROR_CODE = 380;
constexpr std::string_view HARNESS_COMM_ERROR_LINE1 = " ";
constexpr std::string_view HARNESS_COMM_ERROR_LINE2 = "Press the 'Rester' key.";

bool Refuse(const std::string& picture, const std::string& why) {
    std::fprintf(stderr, "tessaro-harness: no picture %s: %s\n", picture.c_str(), why.c_str());
    return false;
}

// Puts a process-wide value back as it was when the picture is taken.
template <typename T> class ScopedValue {
public:
    ScopedValue(T& value, T picture) : m_value(value), m_saved(value) {
        m_value = std::move(picture);
    }
    ~ScopedValue() { m_value = std::move(m_saved); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& m_value;
    T m_saved;
};

bool StartupCheckDone(Harness& harness) {
    const platform::CanvasWindow& canvas = harness.view;
    const auto deadline = std::chrono::steady_clock::now() + HARNESS_STARTUP_WAIT;
    while (canvas.PaintCount() == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(HARNESS_POLL_PAUSE);
    }
    return true;
}

// The main window right after the start-up check, when the check ended as
// `expected` says.
bool StartupPicture(Harness& harness, const std::string& name, bool (*expected)(Harness&),
                    const std::string& otherwise) {
    if (!StartupCheckDone(harness))
        return Refuse(name, "the view was never painted");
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
    if (!StartupCheckDone(harness))
        return Refuse("main-window-sequins", "the view was never painted");
    CTessaroView& view = harness.view;
    view.m_plotScale = 0.12;
    view.m_bStartMarked = 0;
    const int y = view.ClientHeight() / 2 + 170;
    const int left = view.ClientWidth() / 2 - 250;
    view.DrawSequin(left, y, false);
    view.m_bStartMarked = 1;
    for (int i = 1; i < 5; ++i)
        view.DrawSequin(left + i * 24, y, false);
    for (int unit = 1; unit <= 10; ++unit) {
        view.m_markColor = UnitColour(unit);
        view.DrawSequin(left + 100 + unit * 40, y, true);
    }
    return harness.camera.SaveMainWindow("main-window-sequins");
}

// The demo session: load the design, look at its preview, SEND it, end the
// transfer and EXIT; the preview and the finished run are saved on the way.
bool Demo(Harness& harness) {
    if (!StartupCheckDone(harness) || !MachineReady(harness))
        return Refuse("demo", "the machine did not answer ready, so Design Load does nothing");
    bool saved = true;
    bool sent = false;
    int setupShown = 0;
    LoadScript script;
    script.answerDialog = [&](DialogBase& dialog) {
        if (dynamic_cast<CDesigned_INIT*>(&dialog) != nullptr) {
            if (++setupShown == 1) {
                saved = harness.camera.SaveMainWindow("demo-preview") && saved;
                std::printf("tessaro-harness: %s previewed, %ld sequins; SEND\n",
                            g_designFileName.c_str(),
                            static_cast<long>(harness.view.m_stitchCount));
                std::fflush(stdout);
                dialog.PressButton(CDesigned_INIT::IDC_SEND);
            } else {
                dialog.PressButton(CDesigned_INIT::IDC_EXIT);
            }
        } else if (dynamic_cast<CWorkEND*>(&dialog) != nullptr) {
            sent = true;
            saved = harness.camera.SaveMainWindow("demo-run-finished") && saved;
            std::printf("tessaro-harness: transfer completed; EXIT\n");
            std::fflush(stdout);
            dialog.PressButton(CWorkEND::IDC_EXIT);
        } else {
            dialog.PressEscape();
        }
    };
    if (!RunDesignLoad(harness, script))
        return Refuse("demo", "the design was not loaded and sent");
    if (setupShown == 0)
        return Refuse("demo", "the design was never previewed");
    if (!sent)
        return Refuse("demo", "the run did not reach the end of the transfer");
    return saved;
}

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

bool TransferCompleted(Harness& harness) {
    return harness.camera.SaveDialogOpenedBy("transfer-completed",
                                             [&] { harness.view.ShowWorkEnd(); });
}

bool CommunicationError(Harness& harness) {
    ScopedValue<std::int32_t> code(g_commErrorCode, HARNESS_COMM_ERROR_CODE);
    ScopedValue<std::string> line1(g_commErrorLine1, std::string(HARNESS_COMM_ERROR_LINE1));
    ScopedValue<std::string> line2(g_commErrorLine2, std::string(HARNESS_COMM_ERROR_LINE2));
    return harness.camera.SaveDialogOpenedBy("communication-error",
                                             [&] { harness.view.OnCommError(); });
}

bool DisplaySetting(Harness& harness) {
    return harness.camera.SaveDialogOpenedBy("display-setting",
                                             [&] { harness.view.OnDisplaySetting(); });
}

} // namespace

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
    };
    return pictures;
}

std::vector<PictureName> PictureNames() {
    std::vector<PictureName> names;
    for (const Picture& picture : Pictures())
        names.push_back(picture.name);
    return names;
}
