/*
 * Scales by whichever axis is tighter, then places the origin so that the middle of the design's
 * extent, not the origin itself, lands on the point computed from the frame.
 */
#include "run/PlotFit.h"

#include <cstdlib>

PlotFit FitDesignToPlot(const PlotFrameBounds& frame, const PlotExtents& extents) {
    PlotFit fit;
    // Widened before abs and the sum, either of which could overflow 32 bits.
    fit.spanX =
        std::abs(static_cast<double>(extents.minX)) + std::abs(static_cast<double>(extents.maxX));
    fit.spanY =
        std::abs(static_cast<double>(extents.minY)) + std::abs(static_cast<double>(extents.maxY));
    // A frame squeezed to nothing still gets a finite scale.
    std::int32_t width = std::abs(frame.right + frame.left);
    std::int32_t height = std::abs(frame.bottom + frame.top);
    if (width == 0)
        width = 1;
    if (height == 0)
        height = 1;

    // A lone zero span never becomes the divisor. Spans 8000 by 3000 in 400 by 300 compare 10 <
    // 20, so the scale is 400 / 8000 = 0.05.
    if (fit.spanX == 0.0 && fit.spanY == 0.0)
        fit.scale = height / POINT_DESIGN_SPAN;
    else if (fit.spanY / height < fit.spanX / width)
        fit.scale = width / fit.spanX;
    else
        fit.scale = height / fit.spanY;

    // The integer halves truncate toward zero, the rest is double.
    if (fit.spanX == 0.0)
        fit.startX = frame.right;
    else
        fit.startX = ((frame.right + frame.left) / 2 + frame.left) +
                     (fit.spanX / 2 - extents.maxX) * fit.scale;
    if (fit.spanY == 0.0)
        fit.startY = frame.bottom;
    else
        fit.startY = ((frame.bottom + frame.top) / 2 + frame.top) +
                     (fit.spanY / 2 - extents.maxY) * fit.scale;
    return fit;
}
