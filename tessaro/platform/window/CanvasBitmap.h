// Toolkit bitmaps from images drawn on a ViewCanvas (icons, tool-bar pictures).
#pragma once

#include "platform/canvas/ViewCanvas.h"

#include <optional>

#include <wx/bitmap.h>

namespace platform {

// The area (x, y, width, height) of `canvas` as a bitmap; pixels of
// `transparent`, when given, are left out (a mask).
wxBitmap BitmapFromCanvas(const ViewCanvas& canvas, int x, int y, int width, int height,
                          std::optional<Rgb> transparent = std::nullopt);
wxBitmap BitmapFromCanvas(const ViewCanvas& canvas);

} // namespace platform
