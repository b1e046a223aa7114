/*
 * Draws one sequin as a circle and reports the pixel area it touched. The radius comes from a
 * factor table by monitor type and size, multiplied by screen width and plot scale; pen, brush and
 * cross-hair depend on whether the mark is filled and whether a start mark was drawn before. The
 * caller's SequinMarkState carries colour and start flag from mark to mark.
 */
#include "drawing/SequinDrawing.h"

#include "platform/canvas/DrawingContext.h"

#include <algorithm>

namespace {

// These two values serve both as monitor types and as rows of the radius table, so they have to
// match its row order.
constexpr int MONITOR_DESKTOP = 1;
constexpr int MONITOR_TABLET = 2;
constexpr int SEQUIN_LAPTOP_ROW = 0;
constexpr int SEQUIN_SIZE_COUNT = 5;

} // namespace

// Units count from 1; one outside 1 to 10, such as 0 or 11, gets the colour of unit 1.
platform::Rgb UnitColour(int unit) {
    return (unit >= 1 && unit <= 10) ? UNIT_COLOUR[unit - 1] : UNIT_COLOUR[0];
}

// Values out of range fall back instead of reading past the table: monitor type 3 uses row 0, size
// index 5 uses column 0.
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
    // The fraction is dropped, so 7.9 gives 7 and a product below 1 gives a radius of 0.
    return static_cast<std::int32_t>(radius);
}

void MarkBounds::Add(const MarkBounds& other) {
    // Empty bounds are left out on either side, as their coordinates would otherwise stretch the
    // union.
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

MarkBounds DrawSequinMark(platform::ViewCanvas& canvas, int x, int y, bool filled,
                          SequinMarkState& state, std::int32_t monitorType, std::int32_t sizeIndex,
                          int screenWidth) {
    platform::DrawingContext dc(canvas);
    dc.SetHighMetricMapping();
    const platform::Point at = dc.DeviceToLogical({x, y});
    const std::int32_t r = SequinRadius(monitorType, sizeIndex, screenWidth, state.plotScale);

    if (filled) {
        // A filled mark takes the colour already in the state; the other two branches overwrite it
        // with the preview colour.
        dc.SelectSolidBrush(state.markColour);
    } else if (state.startMarked == 0) {
        // The start flag is only read here. The caller must set it after the first mark, or the
        // next one gets a cross-hair too.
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

    // The circle and, for the start mark, the cross-hair; a pixel of margin
    // for the outline.
    const int reach = std::max(r, !filled && state.startMarked == 0 ? START_CROSS_HALF_LENGTH : 0);
    // Back to pixels from two opposite corners. Min and max put them in order whichever way the
    // axes run; corners at 90 and 110 give 88 and 112.
    const platform::Point from = dc.LogicalToDevice({at.x - reach, at.y + reach});
    const platform::Point to = dc.LogicalToDevice({at.x + reach, at.y - reach});
    return {std::min(from.x, to.x) - 2, std::min(from.y, to.y) - 2, std::max(from.x, to.x) + 2,
            std::max(from.y, to.y) + 2};
}

MarkBounds DrawSequinMark(platform::ViewCanvas& canvas, const SequinMark& mark,
                          std::int32_t monitorType, int screenWidth) {
    // Works on a copy of the mark's state, so a colour changed while drawing does not reach the
    // mark.
    SequinMarkState state{mark.colour, mark.startMarked, mark.plotScale};
    return DrawSequinMark(canvas, mark.x, mark.y, mark.filled, state, monitorType, mark.sizeIndex,
                          screenWidth);
}
