// Pixel counts over the view's image, shared by the drawing and window tests.
#pragma once

#include "platform/canvas/ViewCanvas.h"

namespace shelltest {

// Pixels of `colour` in the rows top .. top + rows - 1 of the whole width.
inline int CountInRows(const platform::ViewCanvas& canvas, int top, int rows,
                       platform::Rgb colour) {
    int count = 0;
    for (int y = top; y < top + rows; ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            count += canvas.Pixel(x, y) == colour;
    return count;
}

// Pixels of `colour` in the whole image.
inline int CountPixels(const platform::ViewCanvas& canvas, platform::Rgb colour) {
    return CountInRows(canvas, 0, canvas.Height(), colour);
}

} // namespace shelltest
