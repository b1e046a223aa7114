// The start-up screen of the view: the status lines with their texts,
// colours and places, the splash place, the plot frame and the resolution
// text. Toolkit-free; the view's paint routine and Initialize use it.
#pragma once

#include "platform/canvas/DrawingContext.h"
#include "run/PlotFit.h"

#include <cstdint>
#include <string>

inline constexpr const char* STATUS_MISMATCH_LINE1 =
    "This software does not match the machine's program. ";
inline constexpr const char* STATUS_MISMATCH_LINE2 =
    "This machine's Main Board should be upgraded.";
inline constexpr const char* STATUS_NOT_CONNECTED = "-- Glimra Tavren Machine not connected !! --";

inline constexpr platform::Rgb STATUS_MISMATCH_COLOUR{210, 210, 210};
inline constexpr platform::Rgb STATUS_NOT_CONNECTED_COLOUR{225, 225, 0};

// Places in 0.01 mm from the view's top-left corner (y up).
inline constexpr platform::Point STATUS_LINE1_AT{100, -500};
inline constexpr platform::Point STATUS_LINE2_AT{380, -950};

// The black clear of the start-up paint: 60 units per pixel of the client
// size, more than a pixel spans, so the whole view turns black.
inline constexpr int CLEAR_UNITS_PER_PIXEL = 60;
// Initialize's clear of the top 20 mm.
inline constexpr int INITIALIZE_CLEAR_DEPTH = -2000;

// Draws one status line: text colour on an opaque black background, with
// its top-left corner at `at` (logical units of the context's mapping).
void DrawStatusLine(platform::DrawingContext& dc, platform::Rgb color, platform::Point at,
                    const std::string& text);

// "%6ld   * %6ld  " of the screen width and height.
std::string FormatResolution(std::int32_t width, std::int32_t height);

// Top-left corner of the splash picture for a client area of W x H pixels.
platform::Point SplashPosition(int clientWidth, int clientHeight);

struct PlotFrame {
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
};
// The drawing area for a design in a client area of W x H pixels.
PlotFrame PlotFrameForClient(int clientWidth, int clientHeight);

// The fit centres a design between the frame's top and bottom and leaves only
// 30 pixels below it; the largest sequin mark is wider than that, so the
// frame a design is fitted into stops this much higher and the last row of
// marks stays clear of the status bar.
inline constexpr int PLOT_MARK_CLEARANCE = 40;
PlotFrameBounds FitFrameOf(std::int32_t left, std::int32_t right, std::int32_t top,
                           std::int32_t bottom);
