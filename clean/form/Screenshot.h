// Pictures of the program's windows for tests and the guides
// (CLEAN_SCREENSHOT): the client area as the screen shows it.
#pragma once

#include <wx/string.h>

class wxWindow;

// Saves the window's client area as PNG; false (with a line on standard
// error) when the file cannot be written.
bool SaveClientArea(wxWindow& aWindow, const wxString& aFile);
