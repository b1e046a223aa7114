// The drawing context's mapping and shapes, read back from the image.
#include "CanvasCounting.h"
#include "platform/canvas/DrawingContext.h"

#include <gtest/gtest.h>

using platform::DrawingContext;
using platform::Point;
using platform::Rgb;
using platform::ViewCanvas;

namespace {

constexpr Rgb RED{255, 0, 0};
constexpr Rgb BLUE{0, 0, 255};

using shelltest::CountPixels;

} // namespace

TEST(DrawingContext, HighMetricMapsHundredthsOfMillimetresWithYUp) {
    ViewCanvas canvas(100, 100);
    DrawingContext dc(canvas);
    dc.SetHighMetricMapping();
    // Each expected pixel is the unit value times 96 / 2540, rounded to the nearest, with y
    // negated: 100 gives 3.78 and so 4, -500 gives 18.9 and so 19.
    struct Case {
        Point logical;
        Point device;
    } cases[] = {
        {{0, 0}, {0, 0}},          {{100, -500}, {4, 19}},    {{380, -950}, {14, 36}},
        {{2540, -2540}, {96, 96}}, {{-800, 800}, {-30, -30}}, {{0, -2000}, {0, 76}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dc.LogicalToDevice(c.logical), c.device) << c.logical.x << "," << c.logical.y;
    }
    // Pixels back to units: 1 pixel is 26.46 units, rounded.
    EXPECT_EQ(dc.DeviceToLogical({150, 120}), (Point{3969, -3175}));
}

TEST(DrawingContext, RectangleCoversItsBoxWithoutRightAndBottomEdge) {
    ViewCanvas canvas(20, 20, platform::RGB_WHITE);
    DrawingContext dc(canvas);
    dc.SelectSolidBrush(RED);
    dc.SelectSolidPen(BLUE, 1);
    dc.Rectangle(2, 3, 10, 8);
    EXPECT_EQ(canvas.Pixel(2, 3), BLUE); // outline on the box's first pixel
    EXPECT_EQ(canvas.Pixel(9, 7), BLUE); // and on its last one
    EXPECT_EQ(canvas.Pixel(5, 5), RED);  // filled inside
    EXPECT_EQ(canvas.Pixel(10, 5), platform::RGB_WHITE);
    EXPECT_EQ(canvas.Pixel(5, 8), platform::RGB_WHITE);
    // The box spans columns 2..9 and rows 3..7. Its 22 outline and 18 inner pixels make 40; a
    // blended pixel would count as neither colour and lower the sum.
    EXPECT_EQ(CountPixels(canvas, BLUE) + CountPixels(canvas, RED), 8 * 5);
}

TEST(DrawingContext, HugeBlackRectangleInHighMetricBlackensEverything) {
    ViewCanvas canvas(80, 60, platform::RGB_WHITE);
    DrawingContext dc(canvas);
    dc.SetHighMetricMapping();
    dc.SelectSolidBrush(platform::RGB_BLACK);
    // The size is in units: 4800 by 3600 reach about 181 by 136 pixels, so the right and bottom
    // edges fall outside the image. No pen is selected, so the count also needs the default
    // outline to leave row 0 and column 0 black.
    dc.Rectangle(0, 0, 80 * 60, -60 * 60);
    EXPECT_EQ(CountPixels(canvas, platform::RGB_BLACK), 80 * 60);
}

TEST(DrawingContext, OnePixelPenStaysOnePixelUnderTheMapping) {
    ViewCanvas canvas(60, 60, platform::RGB_WHITE);
    DrawingContext dc(canvas);
    dc.SetHighMetricMapping();
    // Scaled as a logical length, a width of 1 would be 0.04 pixel; a full pixel row is expected
    // instead.
    dc.SelectSolidPen(RED, 1);
    dc.Line(0, -265, 1323, -265); // pixel row 10, from x 0 to 50 (last pixel left out)
    EXPECT_EQ(CountPixels(canvas, RED), 50);
    EXPECT_EQ(canvas.Pixel(0, 10), RED);
    EXPECT_EQ(canvas.Pixel(49, 10), RED);
    EXPECT_EQ(canvas.Pixel(50, 10), platform::RGB_WHITE);
}

TEST(DrawingContext, EllipseIsFilledOutlinedAndNotAntialiased) {
    ViewCanvas canvas(40, 40, platform::RGB_WHITE);
    DrawingContext dc(canvas);
    dc.SelectSolidBrush(RED);
    dc.SelectSolidPen(BLUE, 1);
    dc.Ellipse(10, 10, 30, 30);
    EXPECT_EQ(canvas.Pixel(20, 20), RED);
    // The middle column at the top of the box, where the outline touches it.
    EXPECT_EQ(canvas.Pixel(20, 10), BLUE);
    EXPECT_EQ(canvas.Pixel(10, 10), platform::RGB_WHITE); // corner of the box stays free
    // Every pixel is one of the three colours: no blending.
    const int total = CountPixels(canvas, RED) + CountPixels(canvas, BLUE) +
                      CountPixels(canvas, platform::RGB_WHITE);
    // Antialiased edges would hold mixed shades that none of the three counts include, and the sum
    // would fall short of 1600.
    EXPECT_EQ(total, 40 * 40);
}

TEST(DrawingContext, OpaqueTextPaintsItsBackgroundFromTheTopLeftCorner) {
    ViewCanvas canvas(300, 40, platform::RGB_WHITE);
    DrawingContext dc(canvas);
    // The background mode is not set here, so the test relies on opaque text being the default.
    dc.SetBkColour(platform::RGB_BLACK);
    dc.SetTextColour(Rgb{225, 225, 0});
    dc.TextOut(10, 5, "-- not connected --");
    const Point size = dc.TextExtent("-- not connected --");
    EXPECT_EQ(size.y, platform::DEFAULT_FONT_PIXELS);
    EXPECT_EQ(canvas.Pixel(10, 5), platform::RGB_BLACK);
    EXPECT_EQ(canvas.Pixel(9, 5), platform::RGB_WHITE);
    EXPECT_EQ(canvas.Pixel(10, 5 + size.y), platform::RGB_WHITE);
    // A lower bound, because the exact number of pixels depends on the font's glyphs.
    EXPECT_GT(CountPixels(canvas, Rgb{225, 225, 0}), 20);
}

TEST(DrawingContext, ImageCopyLandsOnlyTheSourcePixels) {
    ViewCanvas source(5, 4, RED);
    ViewCanvas canvas(30, 30, platform::RGB_WHITE);
    DrawingContext dc(canvas);
    // The size asked for is far larger than the source. The copy must neither stretch nor fill the
    // rest, so it ends at column 14 and row 15.
    dc.CopyImage(source, 10, 12, 1200, 1920);
    EXPECT_EQ(CountPixels(canvas, RED), 5 * 4);
    EXPECT_EQ(canvas.Pixel(10, 12), RED);
    EXPECT_EQ(canvas.Pixel(14, 15), RED);
    EXPECT_EQ(canvas.Pixel(15, 15), platform::RGB_WHITE);
}

TEST(DrawingContext, ClipKeepsDrawingInsideTheArea) {
    ViewCanvas canvas(30, 30, platform::RGB_WHITE);
    DrawingContext dc(canvas);
    dc.ClipToDeviceRect(0, 0, 10, 10);
    dc.SelectSolidBrush(RED);
    // Pen and brush share one colour so that the outline along the top and left edges counts
    // towards the 100 pixels of the clip.
    dc.SelectSolidPen(RED, 1);
    dc.Rectangle(0, 0, 30, 30);
    EXPECT_EQ(CountPixels(canvas, RED), 100);
}
