/*
 * Draws an ellipse once through DrawingContext on a scratch image and keeps the pixels that differ
 * from the background as horizontal runs, so that later marks need only be copied. StampSet::Get
 * compares whole shapes and builds a stamp only on a miss. A full set is cleared before the next
 * stamp is added, which ends the references handed out earlier.
 */
#include "platform/canvas/MarkStamp.h"

#include "platform/canvas/DrawingContext.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// A background that is neither the brush nor the pen, so that every pixel the
// ellipse touched tells itself apart.
Rgb BackgroundApartFrom(Rgb brush, Rgb pen) {
    for (const Rgb candidate : {RGB_BLACK, RGB_WHITE, Rgb{1, 2, 3}}) {
        if (candidate != brush && candidate != pen)
            return candidate;
    }
    return Rgb{1, 2, 3}; // unreachable: two colours cannot rule out three
}

// The top byte of a 24-bit RGB word is unused in cairo and has no defined value, so only the three
// colour bytes are compared.
std::uint32_t ColourBits(std::uint32_t word) {
    return word & 0x00ffffffu;
}

} // namespace

MarkStamp::MarkStamp(const StampShape& shape) : m_shape(shape) {
    // An empty box gives a stamp without spans and with all bounds zero.
    if (shape.width <= 0 || shape.height <= 0)
        return;
    // The outline lies inside the box; the margin only keeps the box clear of
    // the image's own edges.
    const int margin = shape.penWidth + 2;
    const Rgb background = BackgroundApartFrom(shape.brush, shape.pen);
    ViewCanvas image(shape.width + 2 * margin, shape.height + 2 * margin, background);
    {
        DrawingContext dc(image);
        dc.SelectSolidBrush(shape.brush);
        dc.SelectSolidPen(shape.pen, shape.penWidth);
        dc.Ellipse(margin, margin, margin + shape.width, margin + shape.height);
    }
    cairo_surface_t* surface = image.Surface();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const std::uint32_t untouched =
        (std::uint32_t{background.r} << 16) | (std::uint32_t{background.g} << 8) | background.b;
    for (int y = 0; y < image.Height(); ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < image.Width(); ++x) {
            std::uint32_t word = 0;
            std::memcpy(&word, row + static_cast<std::ptrdiff_t>(x) * 4, sizeof word);
            if (ColourBits(word) == untouched)
                continue;
            // A run grows only along one row, over adjacent columns with the same word. With
            // margin 3, equal pixels at x = 5, 6 and 7 become dx 2, length 3.
            Span* last = m_spans.empty() ? nullptr : &m_spans.back();
            if (last && last->dy == y - margin && last->dx + last->length == x - margin &&
                last->word == word) {
                ++last->length;
            } else {
                m_spans.push_back(Span{y - margin, x - margin, 1, word});
            }
        }
    }
    // The first span seeds the bounds, as the initial zeros would otherwise count as covered
    // pixels. A span with dx -1 and length 4 gives left -1 and right 3.
    for (const Span& span : m_spans) {
        const bool first = &span == &m_spans.front();
        m_left = first ? span.dx : std::min(m_left, span.dx);
        m_right = first ? span.dx + span.length : std::max(m_right, span.dx + span.length);
        m_top = first ? span.dy : std::min(m_top, span.dy);
        m_bottom = first ? span.dy + 1 : std::max(m_bottom, span.dy + 1);
    }
}

const MarkStamp& StampSet::Get(const StampShape& shape) {
    if (m_last && m_last->Shape() == shape)
        return *m_last;
    for (const auto& stamp : m_stamps) {
        if (stamp->Shape() == shape) {
            m_last = stamp.get();
            return *stamp;
        }
    }
    if (m_stamps.size() >= MAX_STAMPS)
        m_stamps.clear();
    m_stamps.push_back(std::make_unique<MarkStamp>(shape));
    m_last = m_stamps.back().get();
    return *m_last;
}

} // namespace platform
