// bench-thumbnail: what tessaro-cli thumbnail does with a 50,000-sequin DST
// file at 256 pixels (decode into a working file, header and statistics
// walk, the marks into the square, PNG with its text keys) against the floor
// of decoding the same file alone. Best of a few runs each, timed in turns.
#include "BenchBasics.h"
#include "BenchCommandLine.h"
#include "DrawingDesigns.h"
#include "scratch/ScratchFolder.h"
#include "design/CompiledDesign.h"
#include "design/DesignReplace.h"
#include "run/DesignStatistics.h"
#include "run/RunSettings.h"
#include "thumbnail/DesignThumbnail.h"
#include "thumbnail/ThumbnailKeys.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using benchsupport::Clock;
using benchsupport::SecondsSince;

namespace {

constexpr int REPETITIONS = 7;
constexpr int SIZE = 256;
// 50,000 sequins 1 mm apart in rows of 250 (250 x 200 mm), in 10 colour blocks.
constexpr int SEQUINS = 50000;
constexpr int COLUMNS = 250;
constexpr const char* BENCH = "bench-thumbnail";

// Where a thumbnail's time goes, in seconds.
struct Parts {
    // The high starting values give way to the first run. Each part keeps its own minimum, so the
    // four may stem from different runs and add up to less than the best whole thumbnail.
    double decode = 1e9, walk = 1e9, marks = 1e9, png = 1e9;
};

// The thumbnail as the command makes it, into memory.
std::size_t Thumbnail(const std::string& dst, const std::string& working, Parts& parts) {
    // Every reading below counts from this one start, and a part is the difference of two
    // neighbours: readings of 8, 11, 15 and 21 ms give parts of 8, 3, 4 and 6 ms.
    const auto start = Clock::now();
    PngText keys;
    std::string error;
    // Lies inside the first reading, so the decode part includes collecting the text keys.
    if (!ThumbnailKeysOf(dst, keys, error))
        benchsupport::FailBench(BENCH, error);
    benchsupport::CheckBench(BENCH, ExportCompiledDesign(dst, working).result);
    const double decoded = SecondsSince(start);
    DesignHeader header;
    UniqueFd fd = benchsupport::OpenCompiledDesign(BENCH, working, header);
    // These settings are held outside this function, so they are set anew in each run; their cost
    // counts towards the walk.
    ResetRunSettings();
    ApplyFreshDesignSettings();
    DesignStatistics stats;
    benchsupport::CheckBench(BENCH, WalkDesignStatistics(fd.Get(), stats));
    const double walked = SecondsSince(start);
    platform::ViewCanvas canvas(SIZE, SIZE, platform::RGB_BLACK);
    // The drawing is framed by the extents that the walk has just found, so the walk has to come
    // first.
    benchsupport::CheckBench(
        BENCH,
        DrawDesignThumbnail(canvas, fd.Get(), {stats.minX, stats.maxX, stats.minY, stats.maxY}));
    const double drawn = SecondsSince(start);
    std::vector<std::uint8_t> png;
    // The text chunks are added only once the encoding has succeeded, and whichever call fails
    // leaves its reason in `error`.
    if (!canvas.EncodePng(png, error) || !AddPngTextChunks(png, keys, error))
        benchsupport::FailBench(BENCH, error);
    const double done = SecondsSince(start);
    parts.decode = std::min(parts.decode, decoded);
    parts.walk = std::min(parts.walk, walked - decoded);
    parts.marks = std::min(parts.marks, drawn - walked);
    parts.png = std::min(parts.png, done - drawn);
    return png.size();
}

std::string Usage() {
    return "usage: bench-thumbnail\nTimes a " + std::to_string(SIZE) + "-pixel thumbnail of a " +
           std::to_string(SEQUINS) +
           "-sequin DST file (decode, walk, marks,\nPNG) against decoding the same file alone, "
           "best of " +
           std::to_string(REPETITIONS) + " runs each, and\nprints both and their ratio.\n";
}

} // namespace

int main(int argc, char** argv) {
    // Kept in a named string because BenchArguments holds only a pointer to the text.
    const std::string usage = Usage();
    // Only the usage is filled in, so the program takes no options or numbers and anything but
    // --help or -h is refused.
    const int status = benchsupport::CheckBenchCommandLine(argc, argv, {usage.c_str()});
    if (status != benchsupport::BENCH_RUN)
        return status;
    // Comes after the command line check, so that asking for help creates no folder and no sample
    // file.
    const ScratchFolder scratch(BENCH);
    const std::string folder = benchsupport::ScratchPathOf(BENCH, scratch);
    const std::string dst = folder + "/bench.dst";
    const EncodedStitchFile stitch = benchsupport::WriteSequinGridDst(BENCH, dst, SEQUINS, COLUMNS);
    std::printf("bench-thumbnail in %s (best of %d runs)\n", folder.c_str(), REPETITIONS);
    std::printf("design: %d sequins, %d colour blocks, %.1f MB DST; thumbnail %d x %d\n",
                stitch.sequins, benchsupport::GRID_BLOCKS,
                static_cast<double>(stitch.bytes.size()) / 1e6, SIZE, SIZE);

    double decode = 1e9, thumbnail = 1e9;
    std::size_t pngBytes = 0;
    Parts parts;
    // The two measurements alternate within each pass, so a slow spell of the machine tends to
    // touch both and distorts their ratio less.
    for (int i = 0; i < REPETITIONS; ++i) {
        auto start = Clock::now();
        // The floor has a working file of its own, apart from the one the thumbnail decodes into.
        benchsupport::CheckBench(BENCH, ExportCompiledDesign(dst, folder + "/decoded.dat").result);
        decode = std::min(decode, SecondsSince(start));

        start = Clock::now();
        pngBytes = Thumbnail(dst, folder + "/thumbnail.dat", parts);
        thumbnail = std::min(thumbnail, SecondsSince(start));
    }
    std::printf("decoding alone %8.1f ms\n", decode * 1e3);
    std::printf("thumbnail      %8.1f ms  (PNG of %zu bytes)\n", thumbnail * 1e3, pngBytes);
    std::printf("  decode %.1f ms, header and walk %.1f ms, marks %.1f ms, PNG %.1f ms\n",
                parts.decode * 1e3, parts.walk * 1e3, parts.marks * 1e3, parts.png * 1e3);
    // Both sides are best times: 30 ms against 20 ms prints 1.50.
    std::printf("  thumbnail / decoding ratio: %.2f (goal: a few tens of ms in all)\n",
                thumbnail / decode);
    return 0;
}
