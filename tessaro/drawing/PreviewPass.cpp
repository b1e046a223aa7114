/*
 * Turns the records of an open design into marks on the view's image. StartPlot takes position and
 * scale from the fit, then DrawPreviewPass adds up the scaled moves, draws at each stop and leaves
 * the stitch count in the same PlotState. The global g_currentSize is overwritten on the way and
 * keeps the size of the last record drawn.
 */
#include "drawing/PreviewPass.h"

#include "platform/canvas/DrawingContext.h"
#include "run/PassStepper.h"
#include "run/RunSettings.h"
#include "drawing/SequinDrawing.h"
#include "drawing/StartupScreen.h"

#include <cstdio>
#include <cstdlib>

void StartPlot(PlotState& plot, const PlotFit& fit) {
    plot = PlotState{};
    plot.scale = fit.scale;
    plot.x = fit.startX;
    plot.y = fit.startY;
}

DesignResult DrawPreviewPass(platform::ViewCanvas& canvas, int fd, const PreviewSettings& settings,
                             PlotState& plot, const std::function<void()>& afterMark) {
    StartPlot(plot, FitDesignToPlot(settings.frame, settings.extents));
    g_currentSize = g_unitSize[0];
    RunSpeed unusedSpeed;
    DesignPass pass(fd, PassMode::Preview, false, unusedSpeed);
    PassStep step;
    SequinMarkPainter painter(canvas);
    while (pass.Next(step)) {
        if (step.kind == PassStep::Kind::Skip)
            continue;
        // Units count from 1 and the size table from 0; the size has to be set before the draw
        // below reads it.
        g_currentSize = g_unitSize[step.unit - 1];
        plot.x += step.delta.dx * plot.scale;
        plot.y += step.delta.dy * plot.scale;
        // Only the drawn point is cut to a whole number. The sum stays fractional, so at scale
        // 0.25 four moves of 1 add up to 1 and not to 0.
        plot.markX = static_cast<std::int32_t>(plot.x);
        plot.markY = static_cast<std::int32_t>(-plot.y);
        SequinMarkState mark{plot.markColour, plot.startMarked, plot.scale};
        painter.Draw(plot.markX, plot.markY, false, mark, settings.monitorType, g_currentSize,
                     settings.screenWidth);
        plot.markColour = mark.markColour;
        plot.startMarked = 1;
        if (afterMark) {
            painter.Commit();
            afterMark();
        }
        // The end record gets its mark but is not counted: three sequins and the end give four
        // marks and a count of 3.
        if (step.kind == PassStep::Kind::End)
            break;
        ++plot.stitchCount;
    }
    return pass.Error();
}

void DrawPreviewSizeTexts(platform::ViewCanvas& canvas, std::int32_t designWidth,
                          std::int32_t designHeight, std::int32_t stitchCount) {
    platform::DrawingContext dc(canvas);
    dc.SetHighMetricMapping();
    char text[64];
    // Whole-number division drops the rest, so 12345 shows as 123; a negative extent shows without
    // its sign.
    std::snprintf(text, sizeof text, "X Size %4ld mm",
                  std::labs(static_cast<long>(designWidth / 100)));
    DrawStatusLine(dc, SIZE_TEXT_COLOUR, {100, -100}, text);
    std::snprintf(text, sizeof text, "Y Size %4ld mm",
                  std::labs(static_cast<long>(designHeight / 100)));
    DrawStatusLine(dc, SIZE_TEXT_COLOUR, {100, -500}, text);
    std::snprintf(text, sizeof text, "Stitch count %4ld  ", static_cast<long>(stitchCount));
    DrawStatusLine(dc, SIZE_TEXT_COLOUR, {100, -900}, text);
}
