// The size of the primary screen in pixels. Tests and off-screen rendering
// can set a size, which then replaces the one the display reports.
#pragma once

#include <optional>

namespace platform {

struct ScreenSize {
    int width = 0;
    int height = 0;
};

ScreenSize PrimaryScreenSize();
int PrimaryScreenWidth();

// Replaces the display's answer (nullopt restores it).
void SetPrimaryScreenSizeOverride(std::optional<ScreenSize> size);

} // namespace platform
