// Saves pictures of the running program into the harness's folder, as
// FOLDER/NAME.png, and says on standard output where each one went.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

class CMainFrame;
class DialogBase;
class wxWindow;

class Camera {
public:
    Camera(CMainFrame& frame, std::filesystem::path folder);

    // Makes the folder; false (with a line on standard error) when it cannot.
    bool MakeFolder() const;

    // The main window with its menu, tool bar, status bar and what the view
    // shows now (its image is held as it is while the picture is taken).
    bool SaveMainWindow(const std::string& name);
    // Another top-level window of the program as it is now (a wait notice).
    bool SaveWindow(wxWindow* window, const std::string& name);
    // A live dialog, from inside a modal hook.
    bool SaveDialog(DialogBase& dialog, const std::string& name);
    // Runs `open`; the dialog it opens is saved and closed with Escape.
    bool SaveDialogOpenedBy(const std::string& name, const std::function<void()>& open);

    std::filesystem::path PathOf(const std::string& name) const;

private:
    bool Report(bool saved, const std::string& name) const;

    CMainFrame& m_frame;
    std::filesystem::path m_folder;
};
