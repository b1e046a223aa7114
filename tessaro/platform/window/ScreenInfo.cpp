#include "platform/window/ScreenInfo.h"

#include <wx/app.h>
#include <wx/display.h>

namespace platform {

namespace {
std::optional<ScreenSize> g_override;
}

ScreenSize PrimaryScreenSize() {
    if (g_override)
        return *g_override;
    // Without a running toolkit there is no display to ask.
    if (wxTheApp == nullptr || wxDisplay::GetCount() == 0)
        return ScreenSize{};
    // The default display object is the primary screen; display 0 need not be.
    const wxRect geometry = wxDisplay().GetGeometry();
    return ScreenSize{geometry.GetWidth(), geometry.GetHeight()};
}

int PrimaryScreenWidth() {
    return PrimaryScreenSize().width;
}

void SetPrimaryScreenSizeOverride(std::optional<ScreenSize> size) {
    g_override = size;
}

} // namespace platform
