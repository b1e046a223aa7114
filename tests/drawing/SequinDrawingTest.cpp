// Sequin marks: radius table, colours and the three kinds of marks as pixels.
#include "CanvasCounting.h"
#include "drawing/SequinDrawing.h"

#include <gtest/gtest.h>

using platform::Rgb;
using platform::ViewCanvas;

namespace {

using shelltest::CountPixels;

} // namespace

TEST(SequinRadius, FollowsMonitorTypeSizeScreenWidthAndScale) {
    struct Case {
        int monitor;
        int size;
        int screenWidth;
        double scale;
        int radius;
    } cases[] = {
        {1, 0, 1920, 0.05, 96},  // Desktop, 1.2 mm
        {0, 3, 1366, 0.02, 81},  // Laptop, 4 mm: trunc(4098 x 0.02)
        {7, 3, 1366, 0.02, 81},  // a damaged monitor type uses the Laptop row
        {-1, 3, 1366, 0.02, 81}, // so does a negative one
        {2, 0, 1000, 0.1, 70},   // Tablet 1.2 mm
        {2, 3, 1000, 0.1, 140},  // Tablet 4 mm
        {2, 4, 1000, 0.1, 160},  // Tablet 5 mm continues the rising row
        {1, 4, 1000, 0.1, 310},  // Desktop 5 mm
        {0, 2, 1000, 0.0, 0},    // no plot scale, no radius
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SequinRadius(c.monitor, c.size, c.screenWidth, c.scale), c.radius)
            << "monitor " << c.monitor << " size " << c.size;
    }
}

TEST(SequinRadius, FactorTableByMonitorTypeAndSize) {
    // Rows: Laptop (0), Desktop (1), Tablet computer (2); the tablet's 5 mm
    // cell is this program's own choice.
    const double factors[3][5] = {
        {1.3, 1.7, 2.5, 3.0, 3.4}, {1.0, 1.4, 2.2, 2.7, 3.1}, {0.7, 0.9, 1.2, 1.4, 1.6}};
    for (int monitor = 0; monitor < 3; ++monitor)
        for (int size = 0; size < 5; ++size)
            EXPECT_EQ(SequinRadiusFactor(monitor, size), factors[monitor][size])
                << "monitor " << monitor << " size " << size;
}

TEST(SequinRadius, SizeOutsideTheTableDrawsAsTheSmallestSequin) {
    for (int size : {5, 6, -1, 255}) {
        EXPECT_EQ(SequinRadiusFactor(1, size), SequinRadiusFactor(1, 0)) << size;
        EXPECT_EQ(SequinRadiusFactor(0, size), 1.3) << size;
    }
}

TEST(SequinColours, UnitTableAndFixedColours) {
    const Rgb units[10] = {{255, 0, 0},     {0, 0, 255},  {0, 255, 0},   {255, 255, 255},
                           {225, 225, 0},   {150, 50, 0}, {0, 125, 125}, {0, 225, 255},
                           {190, 190, 190}, {50, 50, 50}};
    for (int unit = 1; unit <= 10; ++unit)
        EXPECT_EQ(UnitColour(unit), units[unit - 1]) << "unit " << unit;
    EXPECT_EQ(START_MARK_COLOUR, (Rgb{240, 240, 40}));
    EXPECT_EQ(PREVIEW_MARK_COLOUR, (Rgb{40, 40, 40}));
    EXPECT_EQ(UnitColour(0), UnitColour(1));
    EXPECT_EQ(UnitColour(11), UnitColour(1));
}

class SequinMarkTest : public ::testing::Test {
protected:
    ViewCanvas canvas{200, 200, platform::RGB_BLACK};
    SequinMarkState state;
    // Desktop, size 4 (5 mm): 1000 x 3.1 x 0.1 = 310 units, about 11.7 pixels.
    void Draw(bool filled) { DrawSequinMark(canvas, 100, 100, filled, state, 1, 4, 1000); }
};

TEST_F(SequinMarkTest, RunMarkOfUnitFiveIsYellowWithBlackOutline) {
    state.markColour = UnitColour(5);
    state.plotScale = 0.1;
    canvas.Fill(platform::RGB_WHITE);
    Draw(true);
    EXPECT_EQ(canvas.Pixel(100, 100), (Rgb{225, 225, 0}));
    // The outline: the leftmost coloured pixel of the middle row is black.
    int x = 80;
    while (x < 100 && canvas.Pixel(x, 100) == platform::RGB_WHITE)
        ++x;
    EXPECT_EQ(canvas.Pixel(x, 100), platform::RGB_BLACK);
    EXPECT_EQ(canvas.Pixel(x + 2, 100), (Rgb{225, 225, 0}));
    EXPECT_EQ(canvas.Pixel(120, 100), platform::RGB_WHITE);
    EXPECT_EQ(state.markColour, (Rgb{225, 225, 0}));
}

TEST_F(SequinMarkTest, FirstPreviewMarkCarriesTheYellowCrossHair) {
    state.plotScale = 0.1;
    state.startMarked = 0;
    Draw(false);
    EXPECT_EQ(canvas.Pixel(100, 100), PREVIEW_MARK_COLOUR);
    // The cross reaches 8 mm (about 30 pixels) each way, beyond the dot.
    EXPECT_EQ(canvas.Pixel(75, 100), START_MARK_COLOUR);
    EXPECT_EQ(canvas.Pixel(124, 100), START_MARK_COLOUR);
    EXPECT_EQ(canvas.Pixel(100, 75), START_MARK_COLOUR);
    EXPECT_EQ(canvas.Pixel(100, 124), START_MARK_COLOUR);
    EXPECT_EQ(canvas.Pixel(75, 99), platform::RGB_BLACK);
    // The dot's outline is drawn with the cross-hair's pen: on a row clear of
    // the cross, the first pixel of the dot is yellow, the next ones dark.
    int x = 80;
    while (x < 100 && canvas.Pixel(x, 105) == platform::RGB_BLACK)
        ++x;
    EXPECT_EQ(canvas.Pixel(x, 105), START_MARK_COLOUR);
    EXPECT_EQ(canvas.Pixel(x + 2, 105), PREVIEW_MARK_COLOUR);
    EXPECT_EQ(state.markColour, PREVIEW_MARK_COLOUR);
    EXPECT_EQ(state.startMarked, 0); // the run control moves it on, not the mark
}

TEST_F(SequinMarkTest, LaterPreviewMarksArePlainDarkDots) {
    state.plotScale = 0.1;
    state.startMarked = 1;
    state.markColour = UnitColour(3);
    Draw(false);
    EXPECT_EQ(canvas.Pixel(100, 100), PREVIEW_MARK_COLOUR);
    EXPECT_EQ(CountPixels(canvas, START_MARK_COLOUR), 0);
    EXPECT_EQ(canvas.Pixel(75, 100), platform::RGB_BLACK);
    const int dot = CountPixels(canvas, PREVIEW_MARK_COLOUR);
    EXPECT_GT(dot, 300); // radius ~12 pixels: about 450 pixels
    EXPECT_LT(dot, 600);
    EXPECT_EQ(state.markColour, PREVIEW_MARK_COLOUR);
}
