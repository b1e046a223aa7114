// A design as a square picture: every mark of the preview pass, fitted into
// the square as the view fits a design into its plot frame, filled in the
// colour of its unit on a black ground. No cross-hair and no texts: at a
// file manager's size they would cover the design.
#pragma once

#include "design/DesignResult.h"
#include "run/PlotFit.h"
#include "platform/canvas/ViewCanvas.h"

#include <cstdint>

inline constexpr int MIN_THUMBNAIL_SIZE = 16;
inline constexpr int MAX_THUMBNAIL_SIZE = 1024;

// The marks keep this share of the size clear on every side (1/16).
inline constexpr int THUMBNAIL_MARGIN_DIVISOR = 16;
// Marks are sized as on a screen this wide: twice the view's width, so a
// thumbnail's mark is twice the preview's mark scaled down and stays a
// coloured dot rather than its outline.
inline constexpr int THUMBNAIL_MARK_SCREEN_WIDTH = 2 * 1366;

// The plot frame of a square of `size` pixels: the design's centre at the
// square's centre, its longer side spanning size - 2 * margin.
PlotFrameBounds ThumbnailFrame(int size);

// Fills `canvas` (square) with black and draws the pass over the open
// compiled design `fd` from byte 512 to its end record. The sequin size of
// each mark is that of its unit in the run settings (g_unitSize).
DesignResult DrawDesignThumbnail(platform::ViewCanvas& canvas, int fd, const PlotExtents& extents);
