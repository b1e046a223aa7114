// A drawing context on a ViewCanvas with the operations the view draws with:
// solid pens and brushes, rectangles, ellipses, lines, text with colours and
// an opaque background, and a copy of another image.
//
// Two mappings: pixels (x right, y down) and high-metric (0.01 mm per logical
// unit at 96 pixels per inch, y up, origin at the top-left corner, so points
// inside the view have negative y). Coordinates are mapped to device pixels
// before drawing: pens and text never scale with the mapping, a one-pixel pen
// is one device pixel, and marks are drawn without antialiasing.
//
// As in the classic graphics interface a rectangle or ellipse covers its
// bounding box without the right and bottom edge, is filled with the brush and
// outlined with the pen, and a line leaves out its last pixel.
#pragma once

#include "platform/canvas/ViewCanvas.h"

#include <string>

typedef struct _cairo cairo_t;

namespace platform {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Height in pixels of the default text font (DejaVu Sans).
inline constexpr int DEFAULT_FONT_PIXELS = 16;

// The high-metric mapping without a context: 0.01 mm units <-> device pixels
// (rounded), y up.
Point HighMetricToDevice(Point logical);
Point DeviceToHighMetric(Point device);

class DrawingContext {
public:
    enum class Mapping { Pixels, HighMetric };

    // Starts with the pixel mapping, a black one-pixel pen, a white brush,
    // black text on an opaque white background.
    explicit DrawingContext(ViewCanvas& canvas);
    ~DrawingContext();
    DrawingContext(const DrawingContext&) = delete;
    DrawingContext& operator=(const DrawingContext&) = delete;

    void SetMapping(Mapping mapping) { m_mapping = mapping; }
    void SetHighMetricMapping() { m_mapping = Mapping::HighMetric; }
    Mapping GetMapping() const { return m_mapping; }

    // Logical units of the current mapping <-> device pixels (rounded).
    Point LogicalToDevice(Point logical) const;
    Point DeviceToLogical(Point device) const;

    // Restricts drawing to a rectangle in device pixels.
    void ClipToDeviceRect(int x, int y, int width, int height);

    void SelectSolidPen(Rgb colour, int widthPixels = 1);
    void SelectDefaultPen();
    void SelectSolidBrush(Rgb colour);
    void SelectDefaultBrush();
    void SetTextColour(Rgb colour) { m_textColour = colour; }
    void SetBkColour(Rgb colour) { m_bkColour = colour; }
    void SetBkOpaque(bool opaque) { m_bkOpaque = opaque; }

    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    void Line(int x1, int y1, int x2, int y2);
    // Text with its top-left corner at (x, y).
    void TextOut(int x, int y, const std::string& text);
    // Width and height in pixels that TextOut covers.
    Point TextExtent(const std::string& text) const;

    // Copies up to width x height pixels of `source` from its origin to the
    // device point (x, y); only the source's own pixels land.
    void CopyImage(const ViewCanvas& source, int x, int y, int width, int height);

private:
    void Box(int left, int top, int right, int bottom, int& x0, int& y0, int& x1, int& y1) const;
    void SetSource(Rgb colour);
    void EnsureFont() const;

    ViewCanvas& m_canvas;
    cairo_t* m_cr = nullptr;
    Mapping m_mapping = Mapping::Pixels;
    Rgb m_penColour = RGB_BLACK;
    int m_penWidth = 1;
    Rgb m_brushColour = RGB_WHITE;
    Rgb m_textColour = RGB_BLACK;
    Rgb m_bkColour = RGB_WHITE;
    bool m_bkOpaque = true;
    mutable bool m_fontReady = false;
};

} // namespace platform
