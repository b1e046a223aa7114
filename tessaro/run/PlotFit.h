// Fitting a whole design into the view's plot frame: the scale in pixels per
// 0.01 mm and the plot position of the design's origin. Plot coordinates are
// pixels, x to the right and y upwards; a point is drawn at (x, -y).
#pragma once

#include <cstdint>

struct PlotFrameBounds {
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
};

// Smallest and largest positions of the design walked from its origin.
struct PlotExtents {
    std::int32_t minX = 0;
    std::int32_t maxX = 0;
    std::int32_t minY = 0;
    std::int32_t maxY = 0;
};

struct PlotFit {
    double spanX = 0.0; // |minX| + |maxX|
    double spanY = 0.0;
    double scale = 0.0; // pixels per 0.01 mm
    double startX = 0.0;
    double startY = 0.0;
};

// A design that never leaves its origin is scaled as if it spanned this
// much (100 mm), so its mark has a size like any other design's.
inline constexpr double POINT_DESIGN_SPAN = 10000.0;

PlotFit FitDesignToPlot(const PlotFrameBounds& frame, const PlotExtents& extents);
