/*
 * Centres and shows the dialog's window just long enough for SaveWindowSnapshot to write it, then
 * hides it again whether or not writing succeeded.
 */
#include "platform/dialog/DialogSnapshot.h"

#include "platform/dialog/DialogBase.h"
#include "platform/window/WindowSnapshot.h"

#include <wx/dialog.h>

bool SaveDialogSnapshot(DialogBase& dialog, const std::string& path) {
    wxDialog* window = dialog.GetWindow();
    if (window == nullptr) {
        return false;
    }
    window->CentreOnScreen();
    window->Show();
    const bool written = platform::SaveWindowSnapshot(window, path);
    window->Hide();
    return written;
}
