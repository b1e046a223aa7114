#include "platform/dialog/DialogPlacement.h"

#include <gtest/gtest.h>

namespace {

constexpr PixelRect SCREEN{0, 0, 1024, 768};
// A 400 x 200 window centred on that screen.
constexpr PixelRect CENTRED{312, 284, 400, 200};

TEST(DialogPlacement, KeepsAClearPlaceAndMovesTheNearestWayOffTheMark) {
    struct Case {
        const char* what;
        PixelRect window;
        PixelRect mark;
        PixelRect expected;
    };
    const Case cases[] = {
        {"a mark elsewhere leaves the window alone", CENTRED, {10, 10, 20, 20}, CENTRED},
        {"no mark", CENTRED, {0, 0, 0, 0}, CENTRED},
        // Below: y = 374 + 20 + 12 = 406, 122 px away; above (162) is as far,
        // right and left 222 px.
        {"a mark in the middle", CENTRED, {502, 374, 20, 20}, {312, 406, 400, 200}},
        // Right of it and below it the screen pushes the window back onto
        // the mark; left of it (x = 980 - 12 - 400) is 32 px away, above 150.
        {"a mark low near the right edge",
         {600, 500, 400, 200},
         {980, 562, 30, 30},
         {568, 500, 400, 200}},
        // Only the left side is free of a tall mark at the right edge.
        {"a tall mark at the right edge",
         {560, 284, 400, 200},
         {900, 0, 30, 768},
         {488, 284, 400, 200}},
        // Clearance counts: 5 px from the mark is too close.
        {"a window just beside the mark",
         {527, 284, 400, 200},
         {502, 374, 20, 20},
         {534, 284, 400, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlaceClearOf(c.window, c.mark, SCREEN), c.expected);
    }
}

TEST(DialogPlacement, StaysOnTheScreenWhateverTheMarkCovers) {
    // A window partly off the screen comes back inside it.
    EXPECT_EQ(KeepInside({-50, 700, 400, 200}, SCREEN), (PixelRect{0, 568, 400, 200}));
    // A mark that leaves no clear place: the place that covers least of it,
    // inside the screen.
    const PixelRect placed = PlaceClearOf(CENTRED, {100, 100, 824, 568}, SCREEN);
    EXPECT_GE(placed.x, 0);
    EXPECT_GE(placed.y, 0);
    EXPECT_LE(placed.x + placed.width, 1024);
    EXPECT_LE(placed.y + placed.height, 768);
    EXPECT_TRUE(placed.x == 0 || placed.y == 0 || placed.x == 624 || placed.y == 568)
        << "pushed to an edge: " << placed.x << "," << placed.y;
    // A window larger than the screen keeps its top-left corner on it.
    EXPECT_EQ(KeepInside({30, 40, 1100, 800}, SCREEN), (PixelRect{0, 0, 1100, 800}));
}

} // namespace
