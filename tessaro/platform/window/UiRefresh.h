// Keeps the screen alive during long work on the user-interface thread: the
// view's image is shown at most every REFRESH_INTERVAL, and the toolkit
// handles paints and swallows operator input meanwhile (the program's windows
// are disabled then, so clicks are dropped, not queued for later).
#pragma once

#include <chrono>

namespace platform {

class CanvasWindow;

inline constexpr std::chrono::milliseconds REFRESH_INTERVAL{16};

// REFRESH_INTERVAL has passed since the last refresh.
bool RefreshDue();
// Shows the image when REFRESH_INTERVAL has passed since the last refresh.
void RefreshThrottled(CanvasWindow& window);
// Shows the image now.
void RefreshNow(CanvasWindow& window);
// Shows one rectangle of the image now (what a run drew since the last refresh).
void RefreshAreaNow(CanvasWindow& window, int x, int y, int width, int height);
// Handles pending paint and input events once.
void YieldForUiAndInput();

} // namespace platform
