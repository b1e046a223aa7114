// The program's pictures, drawn in code: the splash (bitmap 146), the
// program icon (128) and the tool-bar strip (bitmap 128, 15 images of
// 18 x 15 pixels side by side).
#pragma once

#include "platform/canvas/ViewCanvas.h"

#include <memory>

inline constexpr int kSplashWidth = 510;
inline constexpr int kSplashHeight = 249;
inline constexpr int kProgramIconSize = 32;
inline constexpr int kToolBarImageCount = 15;

// Built once and kept; the same picture every time.
const platform::ViewCanvas& SplashPicture();
std::unique_ptr<platform::ViewCanvas> DrawProgramIcon(int size = kProgramIconSize);
std::unique_ptr<platform::ViewCanvas> DrawToolBarStrip();
