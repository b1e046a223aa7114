#include "form/Screenshot.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/window.h>

#include <iostream>

bool SaveClientArea(wxWindow& aWindow, const wxString& aFile) {
    const wxSize size = aWindow.GetClientSize();
    wxBitmap shot(size.x, size.y, 24);
    wxMemoryDC target(shot);
    wxScreenDC screen;
    const wxPoint origin = aWindow.ClientToScreen(wxPoint(0, 0));
    target.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
    target.SelectObject(wxNullBitmap);
    // The failure is told on standard error below: a screenshot run never
    // waits for a user to close wx's own error box.
    const wxLogNull quiet;
    if (shot.ConvertToImage().SaveFile(aFile, wxBITMAP_TYPE_PNG))
        return true;
    std::cerr << "clean: cannot write the screenshot " << aFile.utf8_string() << '\n';
    return false;
}
