// Marks drawn from stamps against the same marks drawn as cairo paths: every
// monitor type, size index, unit colour and both kinds of mark, overlapping
// and across the image's edges, one by one and as a whole preview pass.
#include "StitchBuilders.h"
#include "TestFiles.h"
#include "design/DesignFileIO.h"
#include "drawing/PreviewPass.h"
#include "drawing/SequinDrawing.h"
#include "drawing/StartupScreen.h"
#include "run/DesignStatistics.h"
#include "run/RunSettings.h"

#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using platform::Rgb;
using platform::ViewCanvas;

namespace {

// Stripes under the marks, so that a pixel a mark should leave alone shows
// when it changes.
void PaintStripes(ViewCanvas& canvas) {
    const Rgb stripes[4] = {platform::RGB_BLACK, Rgb{1, 2, 3}, platform::RGB_WHITE,
                            Rgb{90, 10, 160}};
    for (int y = 0; y < canvas.Height(); ++y)
        canvas.FillRect(0, y, canvas.Width(), 1, stripes[(y / 3) % 4]);
}

// The first pixel word where the images differ, or "" when they are alike.
std::string FirstDifference(const ViewCanvas& got, const ViewCanvas& want) {
    if (got.Width() != want.Width() || got.Height() != want.Height())
        return "sizes differ";
    cairo_surface_flush(got.Surface());
    cairo_surface_flush(want.Surface());
    const unsigned char* a = cairo_image_surface_get_data(got.Surface());
    const unsigned char* b = cairo_image_surface_get_data(want.Surface());
    const int stride = cairo_image_surface_get_stride(got.Surface());
    for (int y = 0; y < got.Height(); ++y) {
        for (int x = 0; x < got.Width(); ++x) {
            std::uint32_t wa = 0, wb = 0;
            std::memcpy(&wa, a + y * stride + x * 4, 4);
            std::memcpy(&wb, b + y * stride + x * 4, 4);
            if (wa != wb) {
                std::ostringstream out;
                out << "pixel (" << x << ", " << y << "): stamped " << std::hex << wa << ", cairo "
                    << wb;
                return out.str();
            }
        }
    }
    return "";
}

// A small fixed random sequence, so that a failure is the same every run.
class Lcg {
public:
    int Below(int bound) {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((m_state >> 33) % static_cast<std::uint64_t>(bound));
    }

private:
    std::uint64_t m_state = 27;
};

struct MarkCase {
    int x, y;
    bool filled;
    int unit;
    int startMarked;
    int monitor;
    int size;
    double scale;
};

bool SameBounds(const MarkBounds& a, const MarkBounds& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST(StampedMarks, EveryMonitorSizeUnitColourAndKindGivesCairosPixels) {
    constexpr int W = 420, H = 300, SCREEN = 1366;
    std::vector<MarkCase> marks;
    Lcg random;
    const double scales[] = {0.0, 0.004, 0.02, 0.05, 0.11, 0.3};
    for (int monitor = 0; monitor <= 3; ++monitor)
        for (int size = 0; size <= 5; ++size) // 5: unit sized None
            for (const double scale : scales)
                for (int unit = 1; unit <= 10; ++unit) {
                    // Points up to 40 pixels beyond each edge: clipped marks.
                    const int x = random.Below(W + 80) - 40;
                    const int y = random.Below(H + 80) - 40;
                    const int kind = random.Below(3);
                    marks.push_back(
                        {x, y, kind == 0, unit, kind == 1 ? 0 : 1, monitor, size, scale});
                }
    // Start marks are rare in a pass; a few of them, one at an edge.
    marks.push_back({3, H - 2, false, 1, 0, 1, 4, 0.1});

    ViewCanvas one(W, H), batch(W, H), path(W, H);
    PaintStripes(one);
    PaintStripes(batch);
    PaintStripes(path);
    {
        SequinMarkPainter painter(batch);
        for (const MarkCase& m : marks) {
            SequinMarkState a{UnitColour(m.unit), m.startMarked, m.scale};
            SequinMarkState b = a, c = a;
            const MarkBounds single =
                DrawSequinMark(one, m.x, m.y, m.filled, a, m.monitor, m.size, SCREEN);
            const MarkBounds batched =
                painter.Draw(m.x, m.y, m.filled, b, m.monitor, m.size, SCREEN);
            const MarkBounds drawn =
                DrawSequinMarkAsPath(path, m.x, m.y, m.filled, c, m.monitor, m.size, SCREEN);
            ASSERT_TRUE(SameBounds(single, drawn) && SameBounds(batched, drawn))
                << m.x << "," << m.y;
            ASSERT_EQ(a.markColour, c.markColour);
            ASSERT_EQ(b.markColour, c.markColour);
            ASSERT_EQ(a.startMarked, c.startMarked);
        }
    }
    EXPECT_EQ(FirstDifference(one, path), "");
    EXPECT_EQ(FirstDifference(batch, path), "");
}

TEST(StampedMarks, RunMarksOfEveryUnitColourOnTheViewsImage) {
    // The view's own size, marks far from the origin, each unit's colour with
    // its black outline, every size: the filled marks a run draws.
    constexpr int W = 1366, H = 768;
    ViewCanvas stamped(W, H), path(W, H);
    PaintStripes(stamped);
    PaintStripes(path);
    Lcg random;
    for (int i = 0; i < 600; ++i) {
        const int unit = 1 + i % 10;
        const int size = i % 5;
        const int x = random.Below(W), y = random.Below(H);
        SequinMarkState a{UnitColour(unit), 1, 0.08}, b = a;
        DrawSequinMark(stamped, x, y, true, a, 1, size, 1920);
        DrawSequinMarkAsPath(path, x, y, true, b, 1, size, 1920);
    }
    EXPECT_EQ(FirstDifference(stamped, path), "");
}

namespace {

// A design of ten units sized 0..4 twice over, each block a zigzag of drops
// that crosses the earlier ones, fitted into a frame smaller than itself so
// that marks run off the image.
class StampedPreviewPass : public ::testing::Test {
protected:
    void SetUp() override {
        DesignHeader header = FreshDesignHeader(0);
        for (int i = 0; i < 10; ++i)
            header.unitSize[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 5);
        CompiledBuilder design(header);
        design.Origin();
        for (int unit = 1; unit <= 10; ++unit) {
            for (int i = 0; i < 40; ++i)
                design.Move(i % 2 ? 700 : -350, (unit % 2 ? 90 : -110) + i % 3 * 20);
            if (unit < 10)
                design.ColorChange(-2000, 1500);
        }
        design.End();
        path = dir.File("zigzag.dat");
        WriteWholeFile(path, design.Data());
        ResetRunSettings();
        ApplyDesignHeader(header);
    }

    PreviewSettings Settings(int fd) {
        DesignStatistics stats;
        EXPECT_TRUE(WalkDesignStatistics(fd, stats).ok);
        const PlotFrame frame = PlotFrameForClient(W, H);
        PreviewSettings settings;
        settings.frame = {frame.left, frame.right, frame.top, frame.bottom};
        // Half the design's reach: the fit scales it past the frame.
        settings.extents = {stats.minX / 2, stats.maxX / 2, stats.minY / 2, stats.maxY / 2};
        settings.monitorType = 0;
        settings.screenWidth = W;
        return settings;
    }

    static constexpr int W = 640, H = 400;
    TempDir dir;
    std::string path;
};

} // namespace

TEST_F(StampedPreviewPass, ImageIsCairosDrawingOfTheSameMarks) {
    // The view's pass, handing the image over after each mark; the marks it
    // drew are taken down on the way.
    struct Drawn {
        int x, y, size;
    };
    std::vector<Drawn> drawn;
    ViewCanvas stamped(W, H);
    PaintStripes(stamped);
    PreviewSettings settings;
    {
        DesignResult opened;
        UniqueFd fd = OpenDesignPath(path, O_RDONLY, opened);
        ASSERT_TRUE(opened.ok);
        settings = Settings(fd.Get());
        PlotState plot;
        const DesignResult result = DrawPreviewPass(stamped, fd.Get(), settings, plot, [&] {
            drawn.push_back({plot.markX, plot.markY, g_currentSize});
        });
        ASSERT_TRUE(result.ok) << result.Describe();
    }
    ASSERT_EQ(drawn.size(), 10u * 40 + 9 + 2); // drops, colour changes, origin, end

    // The same marks drawn as cairo paths, the first with the start cross.
    ViewCanvas reference(W, H);
    PaintStripes(reference);
    SequinMarkState state{platform::RGB_BLACK, 0,
                          FitDesignToPlot(settings.frame, settings.extents).scale};
    bool offImage = false;
    for (const Drawn& d : drawn) {
        DrawSequinMarkAsPath(reference, d.x, d.y, false, state, settings.monitorType, d.size,
                             settings.screenWidth);
        state.startMarked = 1;
        offImage = offImage || d.x < 0 || d.y < 0 || d.x >= W || d.y >= H;
    }
    EXPECT_TRUE(offImage) << "the fixture should reach past the image's edges";
    EXPECT_EQ(FirstDifference(stamped, reference), "");

    // A pass without a callback (tessaro-cli preview) draws the same image.
    DesignResult opened;
    UniqueFd fd = OpenDesignPath(path, O_RDONLY, opened);
    ViewCanvas quiet(W, H);
    PaintStripes(quiet);
    PlotState plot;
    ASSERT_TRUE(DrawPreviewPass(quiet, fd.Get(), Settings(fd.Get()), plot).ok);
    EXPECT_EQ(FirstDifference(quiet, reference), "");
}
