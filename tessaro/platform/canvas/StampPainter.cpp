#include "platform/canvas/StampPainter.h"

#include "platform/canvas/DrawingContext.h"

#include <cairo.h>

#include <algorithm>
#include <cstddef>

namespace platform {

StampPainter::StampPainter(ViewCanvas& canvas) : m_canvas(canvas) {}

StampPainter::~StampPainter() {
    Commit();
}

void StampPainter::Commit() {
    if (m_dirty)
        cairo_surface_mark_dirty(m_canvas.Surface());
    m_dirty = false;
    // Whoever draws next may resize the canvas, which replaces its surface.
    m_data = nullptr;
}

bool StampPainter::Acquire() {
    if (m_data)
        return true;
    cairo_surface_t* surface = m_canvas.Surface();
    cairo_surface_flush(surface);
    m_data = cairo_image_surface_get_data(surface);
    m_stride = cairo_image_surface_get_stride(surface);
    return m_data != nullptr;
}

bool StampPainter::LiesInside(const MarkStamp& stamp, int left, int top) const {
    const StampShape& shape = stamp.Shape();
    const int x0 = left + std::min(stamp.Left(), 0) - EDGE_MARGIN;
    const int y0 = top + std::min(stamp.Top(), 0) - EDGE_MARGIN;
    const int x1 = left + std::max(stamp.Right(), shape.width) + EDGE_MARGIN;
    const int y1 = top + std::max(stamp.Bottom(), shape.height) + EDGE_MARGIN;
    return x0 >= 0 && y0 >= 0 && x1 <= m_canvas.Width() && y1 <= m_canvas.Height();
}

void StampPainter::Paint(const MarkStamp& stamp, int left, int top) {
    const int width = m_canvas.Width();
    const int height = m_canvas.Height();
    // Wholly outside the image: nothing to copy.
    if (left + stamp.Right() <= 0 || top + stamp.Bottom() <= 0 || left + stamp.Left() >= width ||
        top + stamp.Top() >= height)
        return;
    if (!LiesInside(stamp, left, top)) {
        // cairo clips a path that crosses the image's edge before it fills
        // it, which moves some edge pixels of the outline: such a mark is
        // drawn by cairo itself.
        const StampShape& shape = stamp.Shape();
        Commit();
        DrawingContext dc(m_canvas);
        dc.SelectSolidBrush(shape.brush);
        dc.SelectSolidPen(shape.pen, shape.penWidth);
        dc.Ellipse(left, top, left + shape.width, top + shape.height);
        return;
    }
    if (!Acquire())
        return;
    for (const MarkStamp::Span& span : stamp.Spans()) {
        auto* row = reinterpret_cast<std::uint32_t*>(
            m_data + static_cast<std::ptrdiff_t>(top + span.dy) * m_stride);
        std::fill_n(row + left + span.dx, span.length, span.word);
    }
    m_dirty = true;
}

} // namespace platform
