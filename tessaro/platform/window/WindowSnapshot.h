// Saves a shown top-level window, with its menu, tool bar and status bar, as
// a PNG image (for screenshots and visual checks).
#pragma once

#include <string>

class wxWindow;

namespace platform {

// Lets the window map and paint, draws it into an image and writes `path`.
// False when the window has no size yet or the file cannot be written.
bool SaveWindowSnapshot(wxWindow* window, const std::string& path);

} // namespace platform
