// Whether a display can be reached, asked of the display itself (X11's own
// library; Xlib's macros stay in this file).
#include "form/MainForm.h"

#include <X11/Xlib.h>

#include <cstdlib>

bool DisplayAvailable() {
    // The toolkit's own start-up ends the process on a trap when there is
    // no display; asking first lets the program say so instead. The display
    // is asked directly: starting the toolkit here would come before the
    // toolkit's own locale set-up and make it complain.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && *wayland != '\0')
        return true;
    const char* x11 = std::getenv("DISPLAY");
    if (x11 == nullptr || *x11 == '\0')
        return false;
    // The connection stays open for the life of the process: an X server
    // whose last client leaves resets itself, and the toolkit's own
    // connection, made a moment later, would meet the reset and fail.
    static Display* const display = XOpenDisplay(nullptr);
    return display != nullptr;
}
