// The program's pictures, drawn in code: the splash (bitmap 146), the
// program icon (128) and the tool-bar strip (bitmap 128, 15 images of
// 18 x 15 pixels side by side).
#pragma once

#include "platform/canvas/ViewCanvas.h"

#include <memory>

inline constexpr int SPLASH_WIDTH = 510;
inline constexpr int SPLASH_HEIGHT = 249;
inline constexpr int PROGRAM_ICON_SIZE = 32;
inline constexpr int TOOL_BAR_IMAGE_COUNT = 15;

// Built once and kept; the same picture every time.
const platform::ViewCanvas& SplashPicture();
std::unique_ptr<platform::ViewCanvas> DrawProgramIcon(int size = PROGRAM_ICON_SIZE);
std::unique_ptr<platform::ViewCanvas> DrawToolBarStrip();
