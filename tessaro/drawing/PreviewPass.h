// The preview pass of a design, drawn into the view's image: the design is
// fitted into the plot frame, every record but the folded colour changes
// gets a preview mark (the first with the start cross-hair), and the pass
// ends with the three size texts. Toolkit-free: the view and
// `tessaro-cli preview` draw the same pixels with it.
#pragma once

#include "design/DesignResult.h"
#include "run/PlotFit.h"
#include "platform/canvas/ViewCanvas.h"

#include <cstdint>
#include <functional>

// The view's plot members while a pass runs.
struct PlotState {
    double x = 0.0; // m_plotX
    double y = 0.0; // m_plotY
    double scale = 0.0;
    std::int32_t markX = 0;
    std::int32_t markY = 0;
    platform::Rgb markColour{0, 0, 0};
    int startMarked = 0;
    std::int32_t stitchCount = 0;
};

struct PreviewSettings {
    PlotFrameBounds frame;
    PlotExtents extents; // of the statistics walk
    std::int32_t monitorType = 0;
    int screenWidth = 0; // the sequin radius grows with it
};

// Resets `plot` as the start of a pass does (fit, count 0, no start mark).
void StartPlot(PlotState& plot, const PlotFit& fit);

// Draws the pass over the open design from byte 512 to its end record.
// `afterMark` runs after each mark (the view keeps the screen alive there).
// g_currentSize follows the unit of each record.
DesignResult DrawPreviewPass(platform::ViewCanvas& canvas, int fd, const PreviewSettings& settings,
                             PlotState& plot, const std::function<void()>& afterMark = {});

// "X Size", "Y Size" and "Stitch count" at the view's top-left corner.
inline constexpr platform::Rgb SIZE_TEXT_COLOUR{100, 150, 110};
void DrawPreviewSizeTexts(platform::ViewCanvas& canvas, std::int32_t designWidth,
                          std::int32_t designHeight, std::int32_t stitchCount);
