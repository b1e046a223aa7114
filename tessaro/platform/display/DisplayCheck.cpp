#include "platform/display/DisplayCheck.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace platform {

std::string DisplayUnavailableReason() {
    // A Wayland session is taken at its word; the toolkit finds its server.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && *wayland != '\0')
        return "";
    const char* x11 = std::getenv("DISPLAY");
    if (x11 == nullptr || *x11 == '\0')
        return "DISPLAY is not set";
    // The connection stays open for the life of the process: an X server
    // whose last client leaves resets itself, and the toolkit's connection,
    // made a moment later, would meet the reset and fail.
    static Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return std::string("the display ") + x11 + " cannot be opened";
    return "";
}

} // namespace platform
