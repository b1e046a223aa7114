#include "drawing/SequinDrawing.h"

#include "platform/canvas/DrawingContext.h"

#include <algorithm>

namespace {

constexpr int MONITOR_DESKTOP = 1;
constexpr int MONITOR_TABLET = 2;
constexpr int SEQUIN_LAPTOP_ROW = 0;
constexpr int SEQUIN_SIZE_COUNT = 5;

} // namespace

platform::Rgb UnitColour(int unit) {
    return (unit >= 1 && unit <= 10) ? UNIT_COLOUR[unit - 1] : UNIT_COLOUR[0];
}

double SequinRadiusFactor(std::int32_t monitorType, std::int32_t sizeIndex) {
    const int row = (monitorType == MONITOR_DESKTOP || monitorType == MONITOR_TABLET)
                        ? monitorType
                        : SEQUIN_LAPTOP_ROW;
    const int column = (sizeIndex >= 0 && sizeIndex < SEQUIN_SIZE_COUNT) ? sizeIndex : 0;
    return SEQUIN_RADIUS_FACTOR[row][column];
}

std::int32_t SequinRadius(std::int32_t monitorType, std::int32_t sizeIndex, int screenWidth,
                          double plotScale) {
    const double radius =
        static_cast<double>(screenWidth) * SequinRadiusFactor(monitorType, sizeIndex) * plotScale;
    return static_cast<std::int32_t>(radius);
}

void MarkBounds::Add(const MarkBounds& other) {
    if (other.Empty())
        return;
    if (Empty()) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

namespace {

// The stamps of this thread's drawings: a handful of shapes a screen.
platform::StampSet& ThreadStamps() {
    thread_local platform::StampSet stamps;
    return stamps;
}

// The pen and brush a mark is drawn with, and the preview's colour change.
struct MarkPaint {
    platform::Rgb brush;
    platform::Rgb pen;
    bool startCross = false;
};

MarkPaint ChoosePaint(bool filled, SequinMarkState& state) {
    if (filled)
        return {state.markColour, platform::RGB_BLACK, false};
    state.markColour = PREVIEW_MARK_COLOUR;
    if (state.startMarked == 0)
        return {PREVIEW_MARK_COLOUR, START_MARK_COLOUR, true};
    return {PREVIEW_MARK_COLOUR, PREVIEW_MARK_COLOUR, false};
}

// The pixels a mark centred at `at` (0.01 mm) may touch: the circle and, for
// the start mark, the cross-hair; a pixel of margin for the outline.
MarkBounds Reach(platform::Point at, std::int32_t r, bool startCross) {
    const int reach = std::max(r, startCross ? START_CROSS_HALF_LENGTH : 0);
    const platform::Point from = platform::HighMetricToDevice({at.x - reach, at.y + reach});
    const platform::Point to = platform::HighMetricToDevice({at.x + reach, at.y - reach});
    return {std::min(from.x, to.x) - 2, std::min(from.y, to.y) - 2, std::max(from.x, to.x) + 2,
            std::max(from.y, to.y) + 2};
}

void DrawStartCross(platform::ViewCanvas& canvas, platform::Point at) {
    platform::DrawingContext dc(canvas);
    dc.SetHighMetricMapping();
    dc.SelectSolidPen(START_MARK_COLOUR, 1);
    dc.Line(at.x - START_CROSS_HALF_LENGTH, at.y, at.x + START_CROSS_HALF_LENGTH, at.y);
    dc.Line(at.x, at.y - START_CROSS_HALF_LENGTH, at.x, at.y + START_CROSS_HALF_LENGTH);
}

} // namespace

MarkBounds DrawSequinMarkAsPath(platform::ViewCanvas& canvas, int x, int y, bool filled,
                                SequinMarkState& state, std::int32_t monitorType,
                                std::int32_t sizeIndex, int screenWidth) {
    platform::DrawingContext dc(canvas);
    dc.SetHighMetricMapping();
    const platform::Point at = dc.DeviceToLogical({x, y});
    const std::int32_t r = SequinRadius(monitorType, sizeIndex, screenWidth, state.plotScale);

    if (filled) {
        dc.SelectSolidBrush(state.markColour);
    } else if (state.startMarked == 0) {
        dc.SelectSolidPen(START_MARK_COLOUR, 1);
        state.markColour = PREVIEW_MARK_COLOUR;
        dc.SelectSolidBrush(state.markColour);
        dc.Line(at.x - START_CROSS_HALF_LENGTH, at.y, at.x + START_CROSS_HALF_LENGTH, at.y);
        dc.Line(at.x, at.y - START_CROSS_HALF_LENGTH, at.x, at.y + START_CROSS_HALF_LENGTH);
    } else {
        dc.SelectSolidPen(PREVIEW_MARK_COLOUR, 1);
        state.markColour = PREVIEW_MARK_COLOUR;
        dc.SelectSolidBrush(state.markColour);
    }
    dc.Ellipse(at.x - r, at.y - r, at.x + r, at.y + r);
    return Reach(at, r, !filled && state.startMarked == 0);
}

SequinMarkPainter::SequinMarkPainter(platform::ViewCanvas& canvas)
    : m_painter(canvas), m_stamps(ThreadStamps()) {}

MarkBounds SequinMarkPainter::Draw(int x, int y, bool filled, SequinMarkState& state,
                                   std::int32_t monitorType, std::int32_t sizeIndex,
                                   int screenWidth) {
    const platform::Point at = platform::DeviceToHighMetric({x, y});
    const std::int32_t r = SequinRadius(monitorType, sizeIndex, screenWidth, state.plotScale);
    const MarkPaint paint = ChoosePaint(filled, state);
    if (paint.startCross) {
        m_painter.Commit();
        DrawStartCross(m_painter.Canvas(), at);
    }
    // The box DrawingContext::Ellipse maps the circle's corners to.
    const platform::Point a = platform::HighMetricToDevice({at.x - r, at.y - r});
    const platform::Point b = platform::HighMetricToDevice({at.x + r, at.y + r});
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const platform::StampShape shape{std::max(a.x, b.x) - left, std::max(a.y, b.y) - top,
                                     paint.brush, paint.pen, 1};
    if (shape.width > 0 && shape.height > 0)
        m_painter.Paint(m_stamps.Get(shape), left, top);
    return Reach(at, r, paint.startCross);
}

MarkBounds DrawSequinMark(platform::ViewCanvas& canvas, int x, int y, bool filled,
                          SequinMarkState& state, std::int32_t monitorType, std::int32_t sizeIndex,
                          int screenWidth) {
    SequinMarkPainter painter(canvas);
    return painter.Draw(x, y, filled, state, monitorType, sizeIndex, screenWidth);
}

MarkBounds DrawSequinMark(platform::ViewCanvas& canvas, const SequinMark& mark,
                          std::int32_t monitorType, int screenWidth) {
    SequinMarkState state{mark.colour, mark.startMarked, mark.plotScale};
    return DrawSequinMark(canvas, mark.x, mark.y, mark.filled, state, monitorType, mark.sizeIndex,
                          screenWidth);
}
