// bench-repeat: the repeat step building an 8 x 8 arrangement of a compiled
// design with three colour blocks, against copying the file it produces
// (same buffered blocks, same sync and rename), with the peak memory of
// both. Each operation runs in a child process of its own so its peak
// resident memory (VmHWM) is its own. The goal is a time ratio of at most 3.
#include "BenchBasics.h"
#include "BenchCommandLine.h"
#include "scratch/ScratchFolder.h"
#include "design/DesignReplace.h"
#include "FileBaselines.h"
#include "design/MoveRecord.h"
#include "run/RepeatFit.h"
#include "run/RepeatStep.h"
#include "run/RunSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using benchsupport::CopyFile;

namespace {

constexpr int REPETITIONS = 5;
constexpr int COUNT = 8;
// Every block fills the same 20 x 20 mm square in serpentine rows of
// 0.2 mm steps, so 8 x 8 copies with 10 mm gaps fit 340 x 400 mm.
constexpr int SQUARE = 2000;
constexpr int STEP = 20;

struct Design {
    int colourBlocks = 3;
    std::int32_t width = 0; // as the statistics walk gives them
    std::int32_t height = 0;
    std::uint16_t recordCount = 0;
};

// A compiled design of `records` records (origin and end included).
Design GenerateDesign(const std::string& path, long records, int colourBlocks) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<std::uint8_t> bytes(MOVE_LIST_OFFSET, 0);
    const auto header = EncodeDesignHeader(FreshDesignHeader(static_cast<std::int32_t>(records)));
    std::copy(header.begin(), header.end(), bytes.begin() + HEADER_OFFSET);
    const auto put = [&](std::int32_t dx, std::int32_t dy, std::uint8_t event) {
        std::uint8_t record[MOVE_RECORD_SIZE];
        const std::int32_t x = -dx, y = -dy; // stored sign-reversed
        EncodeMoveRecord(MoveRecord{x, y, SignedRecordFlags(x, y, event)}, record);
        bytes.insert(bytes.end(), record, record + MOVE_RECORD_SIZE);
        if (bytes.size() >= 1 << 20) {
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            bytes.clear();
        }
    };
    std::uint8_t origin[MOVE_RECORD_SIZE] = {};
    bytes.insert(bytes.end(), origin, origin + MOVE_RECORD_SIZE);

    const long perBlock = (records - 2 - (colourBlocks - 1)) / colourBlocks;
    long written = 1;
    Design design;
    design.colourBlocks = colourBlocks;
    std::int32_t maxX = 0, maxY = 0;
    for (int block = 0; block < colourBlocks; ++block) {
        // Back to the corner, through the colour change.
        std::int32_t x = 0, y = 0, dirX = 1;
        const long count = block + 1 == colourBlocks ? records - 1 - written : perBlock;
        for (long i = 0; i < count; ++i, ++written) {
            std::int32_t dx = STEP * dirX, dy = 0;
            if (x + dx < 0 || x + dx > SQUARE) {
                dx = 0;
                dy = y + STEP > SQUARE ? -y : STEP;
                dirX = -dirX;
            }
            x += dx;
            y += dy;
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
            put(dx, dy, 0);
        }
        if (block + 1 < colourBlocks) {
            put(-x, -y, REC_COLOR_CHANGE);
            ++written;
        }
    }
    put(0, 0, REC_END);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        std::fprintf(stderr, "bench-repeat: cannot write %s\n", path.c_str()), std::exit(1);
    design.width = -maxX;
    design.height = maxY;
    design.recordCount = static_cast<std::uint16_t>(records & 0xFFFF);
    return design;
}

// The extents and count of a generated design, handed to the child processes.
void WriteDesignFacts(const std::string& path, const Design& design) {
    std::ofstream(path) << design.colourBlocks << " " << design.width << " " << design.height << " "
                        << design.recordCount;
}

Design ReadDesignFacts(const std::string& path) {
    Design design;
    std::ifstream(path) >> design.colourBlocks >> design.width >> design.height >>
        design.recordCount;
    return design;
}

RepeatInputs Arrangement(const Design& design) {
    RepeatInputs in;
    in.countX = COUNT;
    in.countY = COUNT;
    in.intervalX = REPEAT_INTERVAL[1];
    in.intervalY = REPEAT_INTERVAL[1];
    in.designWidth = design.width;
    in.designHeight = design.height;
    in.colourBlocks = design.colourBlocks;
    in.recordCount = design.recordCount;
    in.settings = FreshDesignHeader(design.recordCount);
    return in;
}

// Child: "step SINGLE DESIGN" builds the arrangement of a copy of the single
// design; "copy IN OUT" copies. Prints seconds and peak KB.
int RunChild(const std::string& what, const std::string& a, const std::string& b) {
    Design design;
    if (what == "step") {
        std::filesystem::copy_file(a, b, std::filesystem::copy_options::overwrite_existing);
        design = ReadDesignFacts(a + ".facts");
    }
    return benchsupport::TimeChildRun([&] {
        if (what != "step")
            return CopyFile(a, b);
        const RepeatResult result = RunRepeatStep(b, Arrangement(design));
        const bool ok = result.result.ok && result.action == RepeatAction::Build;
        if (!ok)
            std::fprintf(stderr, "bench-repeat: %s\n", result.Describe().c_str());
        return ok;
    });
}

using Measure = benchsupport::ChildMeasure;

Measure RunInChild(const std::string& what, const std::string& a, const std::string& b) {
    return benchsupport::BestOfChildRuns("bench-repeat", REPETITIONS, what, a, b);
}

void Report(const std::string& folder, long records, int colourBlocks) {
    const std::string single = folder + "/single.dat";
    const std::string design = folder + "/design.dat";
    const std::string copy = folder + "/copy.dat";
    const Design generated = GenerateDesign(single, records, colourBlocks);
    WriteDesignFacts(single + ".facts", generated);
    const Measure step = RunInChild("step", single, design);
    const double megabytes = static_cast<double>(std::filesystem::file_size(design)) / 1e6;
    const Measure copied = RunInChild("copy", design, copy);

    RepeatFitInputs fit;
    fit.designWidth = generated.width;
    fit.designHeight = generated.height;
    fit.countX = fit.countY = COUNT;
    fit.intervalX = fit.intervalY = REPEAT_INTERVAL[1];
    fit.workAreaYLimit = Y_AREA_LIMIT[2];
    const RepeatFit fits = ComputeRepeatFit(fit);

    std::printf("%8ld records, %d colour blocks, %d x %d copies: %.1f MB arranged (%s, %.0f x "
                "%.0f mm)\n",
                records, colourBlocks, COUNT, COUNT, megabytes,
                fits.fits ? "fits 340 x 400 mm" : "does NOT fit 340 x 400 mm", fits.totalX / 100.0,
                fits.totalY / 100.0);
    std::printf("  copy of the result  %8.2f ms  %8.1f MB/s  peak RSS %6.1f MB\n",
                copied.seconds * 1e3, megabytes / copied.seconds, copied.peakKb / 1024.0);
    std::printf("  repeat step         %8.2f ms  %8.1f MB/s  peak RSS %6.1f MB\n",
                step.seconds * 1e3, megabytes / step.seconds, step.peakKb / 1024.0);
    std::printf("  repeat / copy time ratio: %.2f (goal <= 3)\n", step.seconds / copied.seconds);
    std::filesystem::remove(design);
    std::filesystem::remove(copy);
    std::filesystem::remove(single);
    std::filesystem::remove(single + ".facts");
}

} // namespace

int main(int argc, char** argv) {
    const int status = benchsupport::CheckBenchCommandLine(
        argc, argv,
        {.usage = "usage: bench-repeat\n"
                  "Times the repeat step building 8 x 8 arrangements against copying the file "
                  "it\nproduces, with the peak memory of both (target: a time ratio of at most "
                  "3).\n",
         .child = RunChild});
    if (status != benchsupport::BENCH_RUN)
        return status;

    const ScratchFolder scratch("bench-repeat");
    const std::string folder = benchsupport::ScratchPathOf("bench-repeat", scratch);
    std::printf("bench-repeat in %s (best of %d runs, each in its own process)\n", folder.c_str(),
                REPETITIONS);
    Report(folder, 10000, 3);
    // Ten times the records: the peak memory must stay where it was.
    Report(folder, 100000, 3);
    // Colour blocks of two records: every copy replays from the read window.
    Report(folder, 10000, 3333);
    return 0;
}
