/*
 * Supplies the start-up screen's text drawing and the positions worked out from the client size.
 */
#include "drawing/StartupScreen.h"

#include <cstdio>

void DrawStatusLine(platform::DrawingContext& dc, platform::Rgb color, platform::Point at,
                    const std::string& text) {
    dc.SetBkColour(platform::RGB_BLACK);
    dc.SetBkOpaque(true);
    dc.SetTextColour(color);
    dc.TextOut(at.x, at.y, text);
}

std::string FormatResolution(std::int32_t width, std::int32_t height) {
    char text[64];
    std::snprintf(text, sizeof text, "%6ld   * %6ld  ", static_cast<long>(width),
                  static_cast<long>(height));
    return text;
}

platform::Point SplashPosition(int clientWidth, int clientHeight) {
    // A client area of 1024 x 768 gives 262, 204.
    return {clientWidth / 2 - 250, clientHeight / 2 - 180};
}

PlotFrameBounds FitFrameOf(std::int32_t left, std::int32_t right, std::int32_t top,
                           std::int32_t bottom) {
    return {left, right, top, bottom + PLOT_MARK_CLEARANCE};
}

PlotFrame PlotFrameForClient(int clientWidth, int clientHeight) {
    // Vertical values are negative downward: 1024 x 768 gives right 904 and bottom -678, which
    // FitFrameOf raises to -638.
    return {40, clientWidth - 120, -30, 90 - clientHeight};
}
