/*
 * Draws shapes, text and images on a ViewCanvas through cairo. Shape and text coordinates pass
 * through the current mapping to device pixels first, while pen widths, clip rectangles and image
 * positions are pixels already. Pen, brush and text colours are only remembered when selected;
 * each drawing call sets its own cairo source from them, so no call depends on the colour the one
 * before left.
 */
#include "platform/canvas/DrawingContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// 0.01 mm units per inch, and pixels per inch of the screen.
constexpr double UNITS_PER_INCH = 2540.0;
constexpr double PIXELS_PER_INCH = 96.0;
constexpr const char* FONT_FACE = "DejaVu Sans";

int RoundToInt(double value) {
    return static_cast<int>(std::lround(value));
}

} // namespace

// 2540 units make 96 pixels, and y changes sign because it grows upwards here and downwards on the
// device: (2540, -1270) becomes (96, 48). Rounding loses detail, so 10 units become pixel 0.
Point HighMetricToDevice(Point logical) {
    return Point{RoundToInt(logical.x * PIXELS_PER_INCH / UNITS_PER_INCH),
                 RoundToInt(-logical.y * PIXELS_PER_INCH / UNITS_PER_INCH)};
}

Point DeviceToHighMetric(Point device) {
    return Point{RoundToInt(device.x * UNITS_PER_INCH / PIXELS_PER_INCH),
                 RoundToInt(-device.y * UNITS_PER_INCH / PIXELS_PER_INCH)};
}

DrawingContext::DrawingContext(ViewCanvas& canvas)
    : m_canvas(canvas), m_cr(cairo_create(canvas.Surface())) {
    // Without antialiasing a shape either sets a pixel fully or leaves it, so edges get no blended
    // colours.
    cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
}

DrawingContext::~DrawingContext() {
    cairo_destroy(m_cr);
    // Flushing completes any drawing cairo still holds back, so that code reading the surface's
    // pixels directly sees it.
    cairo_surface_flush(m_canvas.Surface());
}

// Text is rare next to marks: the font is set up the first time it is needed.
void DrawingContext::EnsureFont() const {
    if (m_fontReady)
        return;
    m_fontReady = true;
    cairo_select_font_face(m_cr, FONT_FACE, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // A font size that gives DEFAULT_FONT_PIXELS from the top of the ascent to
    // the bottom of the descent; measured at a large size, where hinting does
    // not round the metrics.
    constexpr double FONT_MEASURE_SIZE = 100.0;
    cairo_set_font_size(m_cr, FONT_MEASURE_SIZE);
    cairo_font_extents_t measured;
    cairo_font_extents(m_cr, &measured);
    const double height = measured.ascent + measured.descent;
    // The height grows with the size: if size 100 measures 120 pixels, the wanted size is
    // DEFAULT_FONT_PIXELS * 100 / 120. The fixed factor avoids dividing by zero when the font
    // reports no height.
    cairo_set_font_size(m_cr, height > 0 ? DEFAULT_FONT_PIXELS * FONT_MEASURE_SIZE / height
                                         : DEFAULT_FONT_PIXELS * 0.85);
}

Point DrawingContext::LogicalToDevice(Point logical) const {
    return m_mapping == Mapping::Pixels ? logical : HighMetricToDevice(logical);
}

Point DrawingContext::DeviceToLogical(Point device) const {
    return m_mapping == Mapping::Pixels ? device : DeviceToHighMetric(device);
}

void DrawingContext::ClipToDeviceRect(int x, int y, int width, int height) {
    cairo_rectangle(m_cr, x, y, width, height);
    // cairo intersects the new clip with the one in force, so repeated calls can only narrow the
    // area.
    cairo_clip(m_cr);
}

void DrawingContext::SelectSolidPen(Rgb colour, int widthPixels) {
    m_penColour = colour;
    // A cairo line of width 0 draws nothing, so the thinnest pen is one pixel.
    m_penWidth = std::max(widthPixels, 1);
}

void DrawingContext::SelectDefaultPen() {
    SelectSolidPen(RGB_BLACK, 1);
}

void DrawingContext::SelectSolidBrush(Rgb colour) {
    m_brushColour = colour;
}

void DrawingContext::SelectDefaultBrush() {
    m_brushColour = RGB_WHITE;
}

void DrawingContext::SetSource(Rgb colour) {
    cairo_set_source_rgb(m_cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0);
}

void DrawingContext::Box(int left, int top, int right, int bottom, int& x0, int& y0, int& x1,
                         int& y1) const {
    // The corners may come in any order, and the y flip can swap top and bottom: with top 2540 and
    // bottom 0 the device rows are -96 and 0. Sorting gives the callers x0 <= x1 and y0 <= y1.
    const Point a = LogicalToDevice({left, top});
    const Point b = LogicalToDevice({right, bottom});
    x0 = std::min(a.x, b.x);
    x1 = std::max(a.x, b.x);
    y0 = std::min(a.y, b.y);
    y1 = std::max(a.y, b.y);
}

void DrawingContext::Rectangle(int left, int top, int right, int bottom) {
    int x0, y0, x1, y1;
    Box(left, top, right, bottom, x0, y0, x1, y1);
    // An empty box gets no outline either. Right and bottom are exclusive: 10 to 20 fills pixels
    // 10 to 19.
    if (x1 <= x0 || y1 <= y0)
        return;
    SetSource(m_brushColour);
    cairo_rectangle(m_cr, x0, y0, x1 - x0, y1 - y0);
    cairo_fill(m_cr);
    // The outline lies inside the box.
    const double inset = m_penWidth / 2.0;
    SetSource(m_penColour);
    cairo_set_line_width(m_cr, m_penWidth);
    // The stroke is centred on its path, hence the half-width inset: for a box from 0 to 10 and a
    // pen of 2, the path runs from 1 to 9 and the stroke covers 0 to 10.
    cairo_rectangle(m_cr, x0 + inset, y0 + inset, std::max(x1 - x0 - m_penWidth, 0),
                    std::max(y1 - y0 - m_penWidth, 0));
    cairo_stroke(m_cr);
}

void DrawingContext::Ellipse(int left, int top, int right, int bottom) {
    int x0, y0, x1, y1;
    Box(left, top, right, bottom, x0, y0, x1, y1);
    if (x1 <= x0 || y1 <= y0)
        return;
    const double cx = (x0 + x1) / 2.0;
    const double cy = (y0 + y1) / 2.0;
    const double rx = (x1 - x0) / 2.0;
    const double ry = (y1 - y0) / 2.0;
    auto ellipsePath = [&](double shrink) {
        // The unit circle is scaled into an ellipse, and the scale is undone before stroking;
        // otherwise the pen would be stretched with it. The path itself survives the restore.
        cairo_save(m_cr);
        cairo_translate(m_cr, cx, cy);
        // The lower limit keeps the scale from reaching zero, which would put the cairo context
        // into an error state.
        cairo_scale(m_cr, std::max(rx - shrink, 0.01), std::max(ry - shrink, 0.01));
        cairo_new_path(m_cr);
        cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(m_cr);
    };
    SetSource(m_brushColour);
    ellipsePath(0);
    cairo_fill(m_cr);
    SetSource(m_penColour);
    cairo_set_line_width(m_cr, m_penWidth);
    ellipsePath(m_penWidth / 2.0);
    cairo_stroke(m_cr);
}

void DrawingContext::Line(int x1, int y1, int x2, int y2) {
    const Point a = LogicalToDevice({x1, y1});
    const Point b = LogicalToDevice({x2, y2});
    // Compared after mapping, so different logical points that round to the same pixel draw
    // nothing.
    if (a == b)
        return;
    SetSource(m_penColour);
    cairo_set_line_width(m_cr, m_penWidth);
    cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
    // Pixel centres, so that a one-pixel line covers exactly one pixel row.
    cairo_move_to(m_cr, a.x + 0.5, a.y + 0.5);
    cairo_line_to(m_cr, b.x + 0.5, b.y + 0.5);
    cairo_stroke(m_cr);
}

Point DrawingContext::TextExtent(const std::string& text) const {
    EnsureFont();
    cairo_text_extents_t extents;
    // The advance, unlike the ink width, counts trailing spaces. The result is in pixels under
    // either mapping.
    cairo_text_extents(m_cr, text.c_str(), &extents);
    // The line height is the font's pixel size; hinted metrics may round it up by one.
    return Point{static_cast<int>(std::ceil(extents.x_advance)), DEFAULT_FONT_PIXELS};
}

void DrawingContext::TextOut(int x, int y, const std::string& text) {
    EnsureFont();
    const Point at = LogicalToDevice({x, y});
    const Point size = TextExtent(text);
    if (m_bkOpaque) {
        SetSource(m_bkColour);
        // The background goes first, so that the glyphs stay on top of it.
        cairo_rectangle(m_cr, at.x, at.y, size.x, size.y);
        cairo_fill(m_cr);
    }
    cairo_font_extents_t font;
    cairo_font_extents(m_cr, &font);
    SetSource(m_textColour);
    // The given point is the top left of the text, but cairo places glyphs on the baseline, one
    // ascent lower.
    cairo_move_to(m_cr, at.x, at.y + font.ascent);
    cairo_show_text(m_cr, text.c_str());
    // Showing text leaves a current point behind; it is dropped so that the next path starts
    // empty.
    cairo_new_path(m_cr);
}

void DrawingContext::CopyImage(const ViewCanvas& source, int x, int y, int width, int height) {
    // The image is never scaled: a request larger than the source is cut to it, taken from the
    // source's top left corner.
    const int w = std::min(width, source.Width());
    const int h = std::min(height, source.Height());
    if (w <= 0 || h <= 0)
        return;
    cairo_save(m_cr);
    cairo_rectangle(m_cr, x, y, w, h);
    cairo_clip(m_cr);
    cairo_set_source_surface(m_cr, source.Surface(), x, y);
    // Replaces the target pixels instead of blending over them. The clip limits the paint to the
    // copied area, and the restore brings back the earlier clip and operator for later drawing.
    cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
}

} // namespace platform
