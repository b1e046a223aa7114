#include "drawing/SequinDrawing.h"

#include "platform/canvas/DrawingContext.h"

#include <algorithm>

namespace {

constexpr int kMonitorDesktop = 1;
constexpr int kMonitorTablet = 2;
constexpr int kLaptopRow = 0;
constexpr int kSizeCount = 5;

} // namespace

platform::Rgb UnitColor(int unit) {
    return (unit >= 1 && unit <= 10) ? kUnitColor[unit - 1] : kUnitColor[0];
}

double SequinRadiusFactor(std::int32_t monitorType, std::int32_t sizeIndex) {
    const int row = (monitorType == kMonitorDesktop || monitorType == kMonitorTablet) ? monitorType
                                                                                      : kLaptopRow;
    const int column = (sizeIndex >= 0 && sizeIndex < kSizeCount) ? sizeIndex : 0;
    return kSequinRadiusFactor[row][column];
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

MarkBounds DrawSequinMark(platform::ViewCanvas& canvas, int x, int y, bool filled,
                          SequinMarkState& state, std::int32_t monitorType, std::int32_t sizeIndex,
                          int screenWidth) {
    platform::DrawingContext dc(canvas);
    dc.SetHighMetricMapping();
    const platform::Point at = dc.DeviceToLogical({x, y});
    const std::int32_t r = SequinRadius(monitorType, sizeIndex, screenWidth, state.plotScale);

    if (filled) {
        dc.SelectSolidBrush(state.markColor);
    } else if (state.startMarked == 0) {
        dc.SelectSolidPen(kStartMarkColor, 1);
        state.markColor = kPreviewMarkColor;
        dc.SelectSolidBrush(state.markColor);
        dc.Line(at.x - kStartCrossHalfLength, at.y, at.x + kStartCrossHalfLength, at.y);
        dc.Line(at.x, at.y - kStartCrossHalfLength, at.x, at.y + kStartCrossHalfLength);
    } else {
        dc.SelectSolidPen(kPreviewMarkColor, 1);
        state.markColor = kPreviewMarkColor;
        dc.SelectSolidBrush(state.markColor);
    }
    dc.Ellipse(at.x - r, at.y - r, at.x + r, at.y + r);

    // The circle and, for the start mark, the cross-hair; a pixel of margin
    // for the outline.
    const int reach = std::max(r, !filled && state.startMarked == 0 ? kStartCrossHalfLength : 0);
    const platform::Point from = dc.LogicalToDevice({at.x - reach, at.y + reach});
    const platform::Point to = dc.LogicalToDevice({at.x + reach, at.y - reach});
    return {std::min(from.x, to.x) - 2, std::min(from.y, to.y) - 2, std::max(from.x, to.x) + 2,
            std::max(from.y, to.y) + 2};
}
