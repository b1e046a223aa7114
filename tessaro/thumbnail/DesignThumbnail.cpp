#include "thumbnail/DesignThumbnail.h"

#include "drawing/SequinDrawing.h"
#include "run/PassStepper.h"
#include "run/RunSettings.h"

#include <algorithm>

PlotFrameBounds ThumbnailFrame(int size) {
    const int margin = std::max(1, size / THUMBNAIL_MARGIN_DIVISOR);
    // The fit takes right + left as the width and centres at half of it past
    // left; likewise for top and bottom, with y upwards.
    return {margin, size - 3 * margin, -margin, 3 * margin - size};
}

DesignResult DrawDesignThumbnail(platform::ViewCanvas& canvas, int fd, const PlotExtents& extents) {
    canvas.Fill(platform::RGB_BLACK);
    const PlotFit fit = FitDesignToPlot(ThumbnailFrame(canvas.Width()), extents);
    double x = fit.startX;
    double y = fit.startY;
    RunSpeed unusedSpeed;
    DesignPass pass(fd, PassMode::Preview, false, unusedSpeed);
    PassStep step;
    while (pass.Next(step)) {
        if (step.kind == PassStep::Kind::Skip)
            continue;
        x += step.delta.dx * fit.scale;
        y += step.delta.dy * fit.scale;
        SequinMark mark;
        mark.x = static_cast<int>(x);
        mark.y = static_cast<int>(-y);
        mark.filled = true;
        mark.colour = UnitColour(step.unit);
        mark.startMarked = 1;
        mark.plotScale = fit.scale;
        mark.sizeIndex = g_unitSize[std::clamp(step.unit, 1, UNIT_COUNT) - 1];
        DrawSequinMark(canvas, mark, 0, THUMBNAIL_MARK_SCREEN_WIDTH);
        if (step.kind == PassStep::Kind::End)
            break;
    }
    return pass.Error();
}
