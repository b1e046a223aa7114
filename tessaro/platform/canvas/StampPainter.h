// Copies prepared marks straight into a canvas's pixels, clipped to the
// image. While a painter lives, the canvas may also be drawn on with a
// DrawingContext between two stamps, and resized after a Commit; readers of
// the image see the stamps once Commit has run (the destructor commits too).
#pragma once

#include "platform/canvas/MarkStamp.h"
#include "platform/canvas/ViewCanvas.h"

#include <cstdint>

namespace platform {

class StampPainter {
public:
    explicit StampPainter(ViewCanvas& canvas);
    ~StampPainter();
    StampPainter(const StampPainter&) = delete;
    StampPainter& operator=(const StampPainter&) = delete;

    // The stamp with its box's top-left corner at the device pixel (left,
    // top). A mark at the image's edge is drawn with cairo instead, which
    // gives its pixels there.
    void Paint(const MarkStamp& stamp, int left, int top);
    // Tells cairo the pixels changed behind its back, and lets the canvas go
    // until the next stamp.
    void Commit();

    ViewCanvas& Canvas() { return m_canvas; }

private:
    // Pixels kept between a stamp and the image's edge, so that the path
    // cairo would have drawn stays clear of its clip too.
    static constexpr int EDGE_MARGIN = 2;
    bool LiesInside(const MarkStamp& stamp, int left, int top) const;
    // The canvas's pixels, taken anew after each Commit.
    bool Acquire();

    ViewCanvas& m_canvas;
    unsigned char* m_data = nullptr;
    int m_stride = 0;
    bool m_dirty = false;
};

} // namespace platform
