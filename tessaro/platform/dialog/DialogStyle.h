// Touches of the dialog windows: compact native controls so
// that they fit their template places, and the dialog font.
#pragma once

#include <string>

class wxFont;
class wxWindow;

// Makes the controls inside `dialog` as compact as the template places need
// (the desktop theme pads buttons, entries and lists for touch use).
void ApplyCompactDialogStyle(wxWindow* dialog);

// The installed font whose average character size gives the dialog units of a
// template font face at its point size.
wxFont MakeDialogMetricFont(const std::string& face, int points);

// The font the controls draw their texts with: the narrower cut of the metric
// font, because the template texts were laid out for narrower glyphs.
wxFont MakeDialogTextFont(const std::string& face, int points);
