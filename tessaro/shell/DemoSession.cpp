/*
 * Plays the operator by answering the program's own dialogs from two hooks while the view's
 * ordinary design load runs. The hooks must be in place before OnDesignLoad is called, and they
 * report back through the local flags that form the result.
 */
#include "shell/DemoSession.h"

#include "dialogs/Designed_INIT.h"
#include "platform/window/FileOpenDialog.h"
#include "shell/MainFrm.h"
#include "dialogs/ModalCal.h"
#include "run/RunSettings.h"
#include "shell/TessaroView.h"
#include "platform/window/WindowSnapshot.h"
#include "dialogs/WorkEND.h"

#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace {

bool Snap(CMainFrame& frame, const std::string& folder, const std::string& name) {
    CTessaroView* view = frame.GetView();
    view->RefreshViewNow();
    view->HoldContents(true);
    const std::string path = (std::filesystem::path(folder) / (name + ".png")).string();
    const bool saved = platform::SaveWindowSnapshot(&frame, path);
    // Released before the result is examined, so a failed save does not leave the view held.
    view->HoldContents(false);
    if (saved)
        std::printf("tessaro: saved %s\n", path.c_str());
    else
        std::fprintf(stderr, "tessaro: cannot save %s\n", path.c_str());
    return saved;
}

} // namespace

bool RunDemoSession(CMainFrame& frame, const std::string& designPath, const std::string& folder) {
    CTessaroView* view = frame.GetView();
    // The start-up paint runs the connection check; wait until it is over.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // wxYield lets the pending paint and other events run; without it the state could not change
    // while this loop waits.
    while (g_startupState == 1 && std::chrono::steady_clock::now() < deadline) {
        wxYield();
        wxMilliSleep(10);
    }
    if (view->m_bMachineReady != 1) {
        std::fprintf(stderr, "tessaro: the machine did not answer; the demo session cannot run\n");
        return false;
    }
    std::error_code error;
    // The error_code form does not throw; a folder that cannot be created shows up as a failed
    // picture.
    std::filesystem::create_directories(folder, error);
    bool ok = true;
    bool sent = false;
    int setupShown = 0;
    platform::ScopedFileDialogHook file(
        [&](const platform::FileDialogRequest&) { return std::optional<std::string>(designPath); });
    // Both callbacks capture locals by reference, so the hooks must not outlive this function.
    ScopedModalHook dialogs([&](DialogBase& dialog) {
        if (dynamic_cast<CDesigned_INIT*>(&dialog) != nullptr) {
            // First the preview, then SEND; after the run, EXIT.
            if (++setupShown == 1) {
                ok = Snap(frame, folder, "demo-preview") && ok;
                std::printf("tessaro: %s previewed, %ld sequins; SEND\n", g_designFileName.c_str(),
                            static_cast<long>(view->m_stitchCount));
                dialog.PressButton(CDesigned_INIT::IDC_SEND);
            } else {
                dialog.PressButton(CDesigned_INIT::IDC_EXIT);
            }
        } else if (dynamic_cast<CWorkEND*>(&dialog) != nullptr) {
            sent = true;
            // Snap stands before ok so that this picture is still attempted when the preview
            // failed.
            ok = Snap(frame, folder, "demo-run-finished") && ok;
            std::printf("tessaro: transfer completed; EXIT\n");
            dialog.PressButton(CWorkEND::IDC_EXIT);
        } else {
            // Closes any other dialog, since nobody is there to answer it.
            dialog.PressEscape();
        }
    });
    view->OnDesignLoad();
    // A load that stops before the first picture leaves ok true, so sent is needed too.
    return ok && sent;
}
