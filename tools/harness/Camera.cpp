/*
 * Saves windows and dialogs as PNG files, with each save passing its result through Report, which
 * prints the path and hands the result back. Dialogs opened by a command are caught with a modal
 * hook, since the command does not return while its dialog is up.
 */
#include "harness/Camera.h"

#include "platform/dialog/DialogBase.h"
#include "platform/dialog/DialogSnapshot.h"
#include "platform/window/WindowSnapshot.h"
#include "shell/MainFrm.h"
#include "shell/TessaroView.h"

#include <cstdio>
#include <system_error>

Camera::Camera(CMainFrame& frame, std::filesystem::path folder)
    : m_frame(frame), m_folder(std::move(folder)) {}

bool Camera::MakeFolder() const {
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (error)
        std::fprintf(stderr, "tessaro-harness: cannot make the folder %s: %s\n", m_folder.c_str(),
                     error.message().c_str());
    return !error;
}

std::filesystem::path Camera::PathOf(const std::string& name) const {
    return m_folder / (name + ".png");
}

bool Camera::Report(bool saved, const std::string& name) const {
    if (saved)
        std::printf("tessaro-harness: saved %s\n", PathOf(name).c_str());
    else
        std::fprintf(stderr, "tessaro-harness: cannot save %s\n", PathOf(name).c_str());
    // Flushed per picture, so progress shows at once even when standard output is a pipe.
    std::fflush(stdout);
    return saved;
}

bool Camera::SaveMainWindow(const std::string& name) {
    CTessaroView* view = m_frame.GetView();
    // Pending drawing has to be done before the contents are held, or the picture would show an
    // older state.
    view->RefreshViewNow();
    view->HoldContents(true);
    const bool saved = platform::SaveWindowSnapshot(&m_frame, PathOf(name).string());
    view->HoldContents(false);
    return Report(saved, name);
}

bool Camera::SaveWindow(wxWindow* window, const std::string& name) {
    // A null window skips the snapshot and is reported as a failed save.
    return Report(window != nullptr && platform::SaveWindowSnapshot(window, PathOf(name).string()),
                  name);
}

bool Camera::SaveDialog(DialogBase& dialog, const std::string& name) {
    return Report(SaveDialogSnapshot(dialog, PathOf(name).string()), name);
}

bool Camera::SaveDialogOpenedBy(const std::string& name, const std::function<void()>& open) {
    bool saved = false;
    bool opened = false;
    {
        ScopedModalHook hook([&](DialogBase& dialog) {
            // The first dialog is the one wanted. Any that follow are just closed, so they cannot
            // overwrite its file or block the command.
            if (!opened)
                saved = SaveDialog(dialog, name);
            opened = true;
            dialog.PressEscape();
        });
        open();
    }
    if (!opened)
        std::fprintf(stderr, "tessaro-harness: no dialog opened for %s\n", name.c_str());
    return saved;
}
