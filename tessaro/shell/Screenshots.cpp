/*
 * Walks the running program through its windows and writes one PNG for each. TakeScreenshots sets
 * the order, while SnapWindow and SnapDialog take the pictures, report a failed save on standard
 * error and return false. The bare main window has to come first, since the sample marks are drawn
 * into the view and nothing here removes them.
 */
#include "shell/Screenshots.h"

#include "platform/dialog/DialogSnapshot.h"
#include "shell/MainFrm.h"
#include "run/RunSettings.h"
#include "shell/Tessaro.h"
#include "shell/TessaroView.h"
#include "platform/window/UiRefresh.h"
#include "platform/window/WindowSnapshot.h"

#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

std::string PathIn(const std::string& folder, const std::string& name) {
    return (std::filesystem::path(folder) / (name + ".png")).string();
}

// Runs `open` with a hook that saves the dialog and closes it with Escape.
bool SnapDialog(const std::string& path, const std::function<void()>& open) {
    // Stays false when `open` brings up no dialog, so a launcher that shows nothing counts as a
    // failed picture.
    bool saved = false;
    ScopedModalHook hook([&](DialogBase& dialog) {
        saved = SaveDialogSnapshot(dialog, path);
        dialog.PressEscape();
    });
    // Has to block until the dialog is closed, because the hook refers to locals and ends with
    // this function.
    open();
    if (!saved)
        std::fprintf(stderr, "tessaro: cannot save %s\n", path.c_str());
    return saved;
}

bool SnapWindow(CMainFrame& frame, const std::string& path) {
    CTessaroView* view = frame.GetView();
    view->HoldContents(true);
    const bool saved = platform::SaveWindowSnapshot(&frame, path);
    view->HoldContents(false);
    if (!saved)
        std::fprintf(stderr, "tessaro: cannot save %s\n", path.c_str());
    return saved;
}

// A few marks as a preview and a run draw them: the start mark, preview dots
// and one run mark of every unit.
void DrawSampleMarks(CTessaroView& view) {
    view.m_plotScale = 0.12;
    view.m_bStartMarked = 0;
    const int y = view.ClientHeight() / 2 + 170;
    // The row spans 500 pixels, centred: a width of 1000 puts the start mark at 250, the dots at
    // 274 to 346 and the unit marks at 390 to 750.
    const int left = view.ClientWidth() / 2 - 250;
    view.DrawSequin(left, y, false);
    view.m_bStartMarked = 1;
    for (int i = 1; i < 5; ++i)
        view.DrawSequin(left + i * 24, y, false);
    for (int unit = 1; unit <= 10; ++unit) {
        view.m_markColor = UnitColor(unit);
        view.DrawSequin(left + 100 + unit * 40, y, true);
    }
}

} // namespace

bool TakeScreenshots(CMainFrame& frame, const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    CTessaroView* view = frame.GetView();

    // The start-up paint runs the connection check; wait until it is over.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The time limit ends the wait if the state stays at 1, as OnDraw leaves it after a mismatch
    // reply; the pictures are then taken anyway.
    while (g_startupState == 1 && std::chrono::steady_clock::now() < deadline) {
        wxYield();
        wxMilliSleep(10);
    }
    bool ok = SnapWindow(frame, PathIn(folder, "main-window"));

    DrawSampleMarks(*view);
    // The call stands before `&& ok` so that one failed picture does not skip the ones after it.
    ok = SnapWindow(frame, PathIn(folder, "main-window-sequins")) && ok;

    auto& app = TheTessaroApp();
    ok = SnapDialog(PathIn(folder, "about"), [&] { app.OnAppAbout(); }) && ok;
    ok = SnapDialog(PathIn(folder, "system-preferences"), [&] { view->OnMachine(); }) && ok;
    ok = SnapDialog(PathIn(folder, "repeat-setting"), [&] { view->OnRepeat(); }) && ok;
    ok = SnapDialog(PathIn(folder, "design-setup"), [&] { view->OnDesignSetup(); }) && ok;
    ok = SnapDialog(PathIn(folder, "transfer-completed"), [&] { view->ShowWorkEnd(); }) && ok;
    g_commErrorCode = 380;
    g_commErrorLine1 = " ";
    g_commErrorLine2 = "Press the 'Rester' key.";
    ok = SnapDialog(PathIn(folder, "communication-error"), [&] { view->OnCommError(); }) && ok;
    ok = SnapDialog(PathIn(folder, "display-setting"), [&] { view->OnDisplaySetting(); }) && ok;
    return ok;
}
