// bench-preview: the marks of compiled designs of 100,000 and a million
// records drawn from prepared stamps against the baseline of drawing the same
// marks at the same points as cairo paths (both straight into a 1366 x 768
// image: no file, no stepper); the whole preview pass (DrawPreviewPass,
// stamped) against the same baseline; and the whole load of the
// million-sequin DST file: compile in place, statistics walk, preview pass.
// The stamped and the cairo image must be the same pixels, or the bench fails.
#include "BenchBasics.h"
#include "BenchCommandLine.h"
#include "DrawingDesigns.h"
#include "scratch/ScratchFolder.h"
#include "design/CompiledDesign.h"
#include "design/DesignReplace.h"
#include "run/DesignStatistics.h"
#include "drawing/PreviewPass.h"
#include "run/RunSettings.h"
#include "drawing/SequinDrawing.h"
#include "drawing/StartupScreen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using benchsupport::Clock;
using benchsupport::SecondsSince;

namespace {

constexpr int REPETITIONS = 3;
constexpr int CLIENT_WIDTH = 1366;
constexpr int CLIENT_HEIGHT = 768;
// 1,000,000 sequins, 1 mm apart in rows of 1000 (1 x 1 m), in 10 colour
// blocks: 1,000,000 drops, 9 colour changes and the end record.
constexpr int SEQUINS = 1000000;
constexpr int COLUMNS = 1000;
// 100,000 sequins in rows of 320 (320 x 313 mm): marks about three times as
// wide.
constexpr int SMALL_SEQUINS = 100000;
constexpr int SMALL_COLUMNS = 320;
constexpr const char* BENCH = "bench-preview";

struct Mark {
    int x, y;
    std::int32_t size;
};

PreviewSettings SettingsFor(const DesignStatistics& stats) {
    const PlotFrame frame = PlotFrameForClient(CLIENT_WIDTH, CLIENT_HEIGHT);
    PreviewSettings settings;
    settings.frame = {frame.left, frame.right, frame.top, frame.bottom};
    settings.extents = {stats.minX, stats.maxX, stats.minY, stats.maxY};
    settings.monitorType = 0;
    settings.screenWidth = CLIENT_WIDTH;
    return settings;
}

// Opens a compiled design as a load does: header into the settings, walk.
UniqueFd Load(const std::string& path, DesignStatistics& stats) {
    DesignHeader header;
    UniqueFd fd = benchsupport::OpenCompiledDesign(BENCH, path, header);
    ResetRunSettings();
    ApplyDesignHeader(header);
    benchsupport::CheckBench(BENCH, WalkDesignStatistics(fd.Get(), stats));
    ApplyDesignStatistics(stats);
    return fd;
}

// The two images hold the same pixels (the colour bits of every word).
bool SamePixels(const platform::ViewCanvas& a, const platform::ViewCanvas& b) {
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y))
                return false;
    return true;
}

} // namespace

// Stamped marks, cairo marks and the preview pass of a grid of `sequins`;
// returns the path of its DST file.
std::string CompareMarks(const std::string& folder, int sequins, int columns) {
    const std::string dstPath = folder + "/bench-" + std::to_string(sequins) + ".dst";
    const std::string compiledPath = folder + "/bench-" + std::to_string(sequins) + ".dat";
    const EncodedStitchFile stitch =
        benchsupport::WriteSequinGridDst(BENCH, dstPath, sequins, columns);
    benchsupport::CheckBench(BENCH, ExportCompiledDesign(dstPath, compiledPath).result);

    DesignStatistics stats;
    UniqueFd fd = Load(compiledPath, stats);
    const PreviewSettings settings = SettingsFor(stats);
    std::printf("design: %lld records, %d sequins, %d colour blocks, %d x %d mm, image %d x %d\n",
                static_cast<long long>(stats.records), stitch.sequins, stats.colourBlocks,
                (stats.maxX - stats.minX) / 100, (stats.maxY - stats.minY) / 100, CLIENT_WIDTH,
                CLIENT_HEIGHT);

    // The points and sizes the pass draws, taken once from a pass.
    std::vector<Mark> marks;
    {
        platform::ViewCanvas canvas(CLIENT_WIDTH, CLIENT_HEIGHT, platform::RGB_BLACK);
        PlotState plot;
        benchsupport::CheckBench(BENCH, DrawPreviewPass(canvas, fd.Get(), settings, plot, [&] {
                                     marks.push_back({plot.markX, plot.markY, g_currentSize});
                                 }));
    }

    // The three are timed in turns, so a change of machine load hits all alike.
    platform::ViewCanvas canvas(CLIENT_WIDTH, CLIENT_HEIGHT, platform::RGB_BLACK);
    platform::ViewCanvas reference(CLIENT_WIDTH, CLIENT_HEIGHT, platform::RGB_BLACK);
    const double scale = FitDesignToPlot(settings.frame, settings.extents).scale;
    double pass = 1e9, stamped = 1e9, cairo = 1e9;
    for (int i = 0; i < REPETITIONS; ++i) {
        canvas.Fill(platform::RGB_BLACK);
        auto start = Clock::now();
        PlotState plot;
        benchsupport::CheckBench(BENCH, DrawPreviewPass(canvas, fd.Get(), settings, plot));
        pass = std::min(pass, SecondsSince(start));

        canvas.Fill(platform::RGB_BLACK);
        start = Clock::now();
        {
            SequinMarkPainter painter(canvas);
            SequinMarkState state{platform::RGB_BLACK, 0, scale};
            for (const Mark& mark : marks) {
                painter.Draw(mark.x, mark.y, false, state, settings.monitorType, mark.size,
                             settings.screenWidth);
                state.startMarked = 1;
            }
        }
        stamped = std::min(stamped, SecondsSince(start));

        reference.Fill(platform::RGB_BLACK);
        start = Clock::now();
        SequinMarkState state{platform::RGB_BLACK, 0, scale};
        for (const Mark& mark : marks) {
            DrawSequinMarkAsPath(reference, mark.x, mark.y, false, state, settings.monitorType,
                                 mark.size, settings.screenWidth);
            state.startMarked = 1;
        }
        cairo = std::min(cairo, SecondsSince(start));
    }
    if (!SamePixels(canvas, reference))
        benchsupport::FailBench(BENCH, "the stamped marks are not the pixels cairo draws");
    const auto perMark = [&](double seconds) {
        return seconds * 1e6 / static_cast<double>(marks.size());
    };
    std::printf("marks only, stamped  %8.1f ms  (%zu marks, %.3f us a mark)\n", stamped * 1e3,
                marks.size(), perMark(stamped));
    std::printf("marks only, cairo    %8.1f ms  (%.3f us a mark; the baseline)\n", cairo * 1e3,
                perMark(cairo));
    std::printf("  stamped / cairo ratio: %.3f (%.1f times faster)\n", stamped / cairo,
                cairo / stamped);
    std::printf("preview pass         %8.1f ms  (stamped, with the stepper; %.3f us a mark; goal: "
                "well under 1000 ms)\n",
                pass * 1e3, perMark(pass));
    std::printf("  preview pass / cairo marks only ratio: %.3f\n", pass / cairo);
    std::printf("  preview pass / stamped marks only ratio: %.2f (the stepper's share)\n",
                pass / stamped);
    std::printf("  the stamped image is the cairo image, pixel for pixel\n");
    return dstPath;
}

int main(int argc, char** argv) {
    const int status = benchsupport::CheckBenchCommandLine(
        argc, argv,
        {"usage: bench-preview\n"
         "Draws the marks of 100,000- and 1,000,000-record designs from prepared stamps\n"
         "against cairo paths (the two images must agree), the whole preview pass, and the\n"
         "whole load of the million-sequin DST file.\n"});
    if (status != benchsupport::BENCH_RUN)
        return status;
    const ScratchFolder scratch(BENCH);
    const std::string folder = benchsupport::ScratchPathOf(BENCH, scratch);

    std::printf("bench-preview in %s (best of %d runs)\n", folder.c_str(), REPETITIONS);
    // Larger marks on a smaller design, then the million.
    CompareMarks(folder, SMALL_SEQUINS, SMALL_COLUMNS);
    const std::string dstPath = CompareMarks(folder, SEQUINS, COLUMNS);
    const double megabytes = static_cast<double>(std::filesystem::file_size(dstPath)) / 1e6;

    // The whole load of the stitch file, each run on a fresh copy (the
    // compile replaces it in place).
    double compile = 1e9, walk = 1e9, preview = 1e9, total = 1e9;
    for (int i = 0; i < REPETITIONS; ++i) {
        const std::string copy = folder + "/load.dst";
        std::filesystem::copy_file(dstPath, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        const auto start = Clock::now();
        benchsupport::CheckBench(BENCH, CompileDesignInPlace(copy).result);
        const double compiled = SecondsSince(start);
        DesignStatistics loaded;
        UniqueFd design = Load(copy, loaded);
        const double walked = SecondsSince(start);
        platform::ViewCanvas view(CLIENT_WIDTH, CLIENT_HEIGHT, platform::RGB_BLACK);
        PlotState plot;
        benchsupport::CheckBench(BENCH,
                                 DrawPreviewPass(view, design.Get(), SettingsFor(loaded), plot));
        DrawPreviewSizeTexts(view, g_designWidth, g_designHeight, plot.stitchCount);
        const double done = SecondsSince(start);
        compile = std::min(compile, compiled);
        walk = std::min(walk, walked - compiled);
        preview = std::min(preview, done - walked);
        total = std::min(total, done);
    }
    std::printf("whole load of a %d-sequin DST (%.1f MB)\n", SEQUINS, megabytes);
    std::printf("  compile in place  %8.1f ms\n", compile * 1e3);
    std::printf("  header and walk   %8.1f ms\n", walk * 1e3);
    std::printf("  preview pass      %8.1f ms\n", preview * 1e3);
    std::printf("  whole load        %8.1f ms\n", total * 1e3);
    return 0;
}
