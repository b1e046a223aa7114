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
    // One painter for every mark: the canvas is handed back to cairo once, at the end.
    SequinMarkPainter painter(canvas);
    while (pass.Next(step)) {
        if (step.kind == PassStep::Kind::Skip)
            continue;
        x += step.delta.dx * fit.scale;
        y += step.delta.dy * fit.scale;
        SequinMarkState state{UnitColour(step.unit), 1, fit.scale};
        painter.Draw(static_cast<int>(x), static_cast<int>(-y), true, state, 0,
                     g_unitSize[std::clamp(step.unit, 1, UNIT_COUNT) - 1],
                     THUMBNAIL_MARK_SCREEN_WIDTH);
        if (step.kind == PassStep::Kind::End)
            break;
    }
    return pass.Error();
}
