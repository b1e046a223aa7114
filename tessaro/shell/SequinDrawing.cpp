/*
 * Works out the colour and size of a sequin mark and paints it as a disc on the view's canvas.
 * DrawSequinMark takes the radius from SequinRadius, which scales the table factor found by
 * SequinRadiusFactor with the screen width and the plot scale. The caller's SequinMarkState
 * decides between the start mark and a preview dot.
 */
#include "SequinDrawing.h"

#include "DrawingContext.h"

namespace {

constexpr int kMonitorDesktop = 1;
constexpr int kMonitorTablet = 2;
constexpr int kLaptopRow = 0;
constexpr int kSizeCount = 5;

} // namespace

platform::Rgb UnitColor(int unit) {
    // Units count from 1, so unit 10 reads entry 9; 0 or 11 falls back to the first colour.
    return (unit >= 1 && unit <= 10) ? kUnitColor[unit - 1] : kUnitColor[0];
}

// Unknown values fall back instead of failing: monitor type 7 reads row 0, and size index 5 reads
// column 0.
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
    // The cast drops the fraction, so 57.9 becomes 57.
    return static_cast<std::int32_t>(radius);
}

void DrawSequinMark(platform::ViewCanvas& canvas, int x, int y, bool filled, SequinMarkState& state,
                    std::int32_t monitorType, std::int32_t sizeIndex, int screenWidth) {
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
        // The cross goes first, so the disc is painted over its centre.
        dc.Line(at.x - kStartCrossHalfLength, at.y, at.x + kStartCrossHalfLength, at.y);
        dc.Line(at.x, at.y - kStartCrossHalfLength, at.x, at.y + kStartCrossHalfLength);
    } else {
        dc.SelectSolidPen(kPreviewMarkColor, 1);
        state.markColor = kPreviewMarkColor;
        dc.SelectSolidBrush(state.markColor);
    }
    dc.Ellipse(at.x - r, at.y - r, at.x + r, at.y + r);
}
