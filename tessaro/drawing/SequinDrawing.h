// One sequin mark of a design in the view: its radius by monitor type, sequin
// size and plot scale, and the colours of the ten sequin units. Toolkit-free:
// the view, the preview renderer and the tests draw with the same code.
#pragma once

#include "platform/canvas/ViewCanvas.h"

#include <cstdint>

// Radius factor by monitor type (0 Laptop, 1 Desktop, 2 Tablet computer) and
// size index 0..4. The tablet's 5 mm cell continues the rising tablet row.
inline constexpr double SEQUIN_RADIUS_FACTOR[3][5] = {
    {1.3, 1.7, 2.5, 3.0, 3.4}, // Laptop, and any monitor type other than 1 and 2
    {1.0, 1.4, 2.2, 2.7, 3.1}, // Desktop
    {0.7, 0.9, 1.2, 1.4, 1.6}, // Tablet computer
};

// Sequin unit 1..10 -> colour of its run marks (unit k at [k - 1]).
inline constexpr platform::Rgb UNIT_COLOUR[10] = {
    {255, 0, 0},  {0, 0, 255},   {0, 255, 0},   {255, 255, 255}, {225, 225, 0},
    {150, 50, 0}, {0, 125, 125}, {0, 225, 255}, {190, 190, 190}, {50, 50, 50},
};

inline constexpr platform::Rgb START_MARK_COLOUR{240, 240, 40};  // cross-hair and its circle
inline constexpr platform::Rgb PREVIEW_MARK_COLOUR{40, 40, 40};  // preview dots
inline constexpr platform::Rgb RUN_START_MARK_COLOUR{255, 0, 0}; // start point of a run
inline constexpr int START_CROSS_HALF_LENGTH = 800;              // 8 mm each way

// The colour of unit 1..10; a unit outside that range gets the colour of unit 1.
platform::Rgb UnitColour(int unit);

// The factor for a monitor type and size index. A size index outside 0..4
// (unit 1 sized None) draws as the smallest sequin.
double SequinRadiusFactor(std::int32_t monitorType, std::int32_t sizeIndex);

// Radius in 0.01 mm: screen width x factor x plot scale, truncated toward zero.
std::int32_t SequinRadius(std::int32_t monitorType, std::int32_t sizeIndex, int screenWidth,
                          double plotScale);

// The view members a mark reads and writes.
struct SequinMarkState {
    platform::Rgb markColour{0, 0, 0}; // m_markColor
    int startMarked = 0;               // m_bStartMarked
    double plotScale = 0.0;            // m_plotScale
};

// The pixels a mark may have touched, edges included.
struct MarkBounds {
    int left = 0;
    int top = 0;
    int right = -1; // empty while right < left
    int bottom = -1;
    bool Empty() const { return right < left || bottom < top; }
    void Add(const MarkBounds& other);
};

// Draws one mark at the pixel point (x, y) of the canvas: filled (a run
// pass) with state.markColour and a black outline; otherwise (a preview pass)
// a dark dot, with the yellow cross-hair while state.startMarked is 0.
// Preview marks set state.markColour to the preview colour; startMarked is
// left alone.
// Returns the pixels it may have touched.
MarkBounds DrawSequinMark(platform::ViewCanvas& canvas, int x, int y, bool filled,
                          SequinMarkState& state, std::int32_t monitorType, std::int32_t sizeIndex,
                          int screenWidth);

// One mark as the run control asks for it: the pixel point, filled (a run
// pass) or not, the colour of a filled mark, whether the start mark has been
// drawn, the plot scale and the sequin size index.
struct SequinMark {
    int x = 0;
    int y = 0;
    bool filled = true;
    platform::Rgb colour{0, 0, 0};
    int startMarked = 0;
    double plotScale = 0.0;
    std::int32_t sizeIndex = 0;
};
MarkBounds DrawSequinMark(platform::ViewCanvas& canvas, const SequinMark& mark,
                          std::int32_t monitorType, int screenWidth);
