// Prepared marks against cairo's own ellipse: the stamped image must be the
// same pixel words as DrawingContext::Ellipse gives at the same box, wherever
// the box lies, partly outside the image included.
#include "platform/canvas/DrawingContext.h"
#include "platform/canvas/MarkStamp.h"
#include "platform/canvas/StampPainter.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using platform::DrawingContext;
using platform::MarkStamp;
using platform::Rgb;
using platform::StampPainter;
using platform::StampSet;
using platform::StampShape;
using platform::ViewCanvas;

namespace {

constexpr Rgb RED{255, 0, 0};
constexpr Rgb GREY{40, 40, 40};
constexpr Rgb YELLOW{240, 240, 40};
constexpr int IMAGE = 48;

// Stripes of three colours, the stamps' own backgrounds among them, so that a
// stamp that carries a pixel it did not touch shows.
void PaintStripes(ViewCanvas& canvas) {
    const Rgb stripes[3] = {platform::RGB_BLACK, platform::RGB_WHITE, Rgb{1, 2, 3}};
    for (int y = 0; y < canvas.Height(); ++y)
        canvas.FillRect(0, y, canvas.Width(), 1, stripes[y % 3]);
}

std::vector<std::uint32_t> Words(const ViewCanvas& canvas) {
    cairo_surface_t* surface = canvas.Surface();
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<std::uint32_t> words(static_cast<std::size_t>(canvas.Width() * canvas.Height()));
    for (int y = 0; y < canvas.Height(); ++y)
        std::memcpy(&words[static_cast<std::size_t>(y * canvas.Width())], data + y * stride,
                    static_cast<std::size_t>(canvas.Width()) * 4);
    return words;
}

// The first pixel where the two images differ, or "" when they are alike.
std::string FirstDifference(const ViewCanvas& got, const ViewCanvas& want) {
    const std::vector<std::uint32_t> a = Words(got);
    const std::vector<std::uint32_t> b = Words(want);
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            std::ostringstream out;
            out << "pixel (" << i % static_cast<std::size_t>(got.Width()) << ", "
                << i / static_cast<std::size_t>(got.Width()) << "): stamped " << std::hex << a[i]
                << ", cairo " << b[i];
            return out.str();
        }
    }
    return "";
}

void DrawWithCairo(ViewCanvas& canvas, const StampShape& shape, int left, int top) {
    DrawingContext dc(canvas);
    dc.SelectSolidBrush(shape.brush);
    dc.SelectSolidPen(shape.pen, shape.penWidth);
    dc.Ellipse(left, top, left + shape.width, top + shape.height);
}

} // namespace

TEST(MarkStamp, EveryBoxSizeAndPlaceGivesCairosPixels) {
    // Widths and heights 1..30 (odd and even, so half-pixel centres too),
    // round and oval, one- to three-pixel pens, inside the image, across each
    // of its edges and wholly outside.
    const auto placesFor = [](int width, int height) {
        std::vector<std::pair<int, int>> places = {{9, 7}, {-30, -30}, {IMAGE, 5}, {5, IMAGE}};
        // Across, at and near each edge.
        for (int d = -6; d <= 4; ++d) {
            places.emplace_back(d, 12);
            places.emplace_back(12, d);
            places.emplace_back(IMAGE - width - d, 12);
            places.emplace_back(12, IMAGE - height - d);
        }
        return places;
    };
    StampSet stamps;
    for (int width = 1; width <= 30; ++width) {
        for (const int height : {width, width + 1, width - 1, 3}) {
            if (height <= 0)
                continue;
            for (const int pen : {1, 2, 3}) {
                const StampShape shape{width, height, RED, pen == 1 ? YELLOW : GREY, pen};
                const MarkStamp& stamp = stamps.Get(shape);
                for (const auto& [x, y] : placesFor(width, height)) {
                    ViewCanvas stamped(IMAGE, IMAGE), drawn(IMAGE, IMAGE);
                    PaintStripes(stamped);
                    PaintStripes(drawn);
                    {
                        StampPainter painter(stamped);
                        painter.Paint(stamp, x, y);
                    }
                    DrawWithCairo(drawn, shape, x, y);
                    ASSERT_EQ(FirstDifference(stamped, drawn), "")
                        << width << " x " << height << " pen " << pen << " at " << x << ", " << y;
                }
            }
        }
    }
}

TEST(MarkStamp, BrushAndPenOfOneColourAndOfTheBackgroundsColours) {
    // A stamp tells its pixels apart from a background of its own; these
    // colours are each one of the backgrounds it could pick.
    const Rgb colours[] = {platform::RGB_BLACK, platform::RGB_WHITE, Rgb{1, 2, 3}, GREY};
    for (const Rgb brush : colours) {
        for (const Rgb pen : colours) {
            const StampShape shape{13, 13, brush, pen, 1};
            const MarkStamp stamp(shape);
            ViewCanvas stamped(IMAGE, IMAGE), drawn(IMAGE, IMAGE);
            PaintStripes(stamped);
            PaintStripes(drawn);
            StampPainter(stamped).Paint(stamp, 20, 20);
            DrawWithCairo(drawn, shape, 20, 20);
            EXPECT_EQ(FirstDifference(stamped, drawn), "")
                << "brush " << int(brush.r) << " pen " << int(pen.r);
        }
    }
}

TEST(MarkStamp, OverlappingStampsKeepTheirOrder) {
    // The later mark covers the earlier one where they meet, as with cairo.
    const StampShape first{21, 21, RED, platform::RGB_BLACK, 1};
    const StampShape second{15, 15, GREY, YELLOW, 1};
    StampSet stamps;
    ViewCanvas stamped(IMAGE, IMAGE), drawn(IMAGE, IMAGE);
    {
        StampPainter painter(stamped);
        painter.Paint(stamps.Get(first), 5, 5);
        painter.Paint(stamps.Get(second), 15, 12);
        painter.Paint(stamps.Get(first), 20, 22);
    }
    DrawWithCairo(drawn, first, 5, 5);
    DrawWithCairo(drawn, second, 15, 12);
    DrawWithCairo(drawn, first, 20, 22);
    EXPECT_EQ(FirstDifference(stamped, drawn), "");
    EXPECT_EQ(stamped.Pixel(20, 19), GREY); // where the second covers the first
}

TEST(MarkStamp, EmptyBoxDrawsNothingAndTheSetKeepsOneStampAShape) {
    StampSet stamps;
    const MarkStamp& empty = stamps.Get(StampShape{0, 5, RED, RED, 1});
    EXPECT_TRUE(empty.Spans().empty());
    const MarkStamp& a = stamps.Get(StampShape{7, 7, RED, GREY, 1});
    const MarkStamp& b = stamps.Get(StampShape{7, 7, GREY, RED, 1});
    EXPECT_NE(&a, &b);
    EXPECT_EQ(&stamps.Get(StampShape{7, 7, RED, GREY, 1}), &a);
    EXPECT_EQ(stamps.Size(), 3u);
}

TEST(StampPainter, CairoDrawingAfterTheStampsSeesThem) {
    // A copy of the image taken through cairo after Commit holds the stamp.
    ViewCanvas canvas(IMAGE, IMAGE, platform::RGB_WHITE);
    StampPainter painter(canvas);
    painter.Paint(MarkStamp(StampShape{11, 11, RED, RED, 1}), 10, 10);
    painter.Commit();
    ViewCanvas copy;
    copy.CopyFrom(canvas);
    EXPECT_EQ(copy.Pixel(15, 15), RED);
}

TEST(StampPainter, ACanvasResizedAfterCommitGetsTheNextStamps) {
    // The view may be resized while a pass hands the image over: the next
    // stamp lands in the new image, not in the one it replaced.
    ViewCanvas canvas(IMAGE, IMAGE, platform::RGB_WHITE);
    const MarkStamp stamp(StampShape{11, 11, RED, RED, 1});
    StampPainter painter(canvas);
    painter.Paint(stamp, 10, 10);
    painter.Commit();
    canvas.Resize(3 * IMAGE, 3 * IMAGE, platform::RGB_WHITE);
    painter.Paint(stamp, 2 * IMAGE, 2 * IMAGE);
    painter.Commit();
    EXPECT_EQ(canvas.Pixel(15, 15), RED);
    EXPECT_EQ(canvas.Pixel(2 * IMAGE + 5, 2 * IMAGE + 5), RED);
}
