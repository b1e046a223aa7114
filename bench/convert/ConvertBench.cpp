// bench-convert: stitch file conversion against two copies, and the peak
// memory of each, for a file of 1,000,000 records and one ten times larger:
// the copy of the input (the bytes a conversion reads) and the copy of its
// output (the bytes it writes, about three times as many, which is the
// larger part of its cost); and the export of the 1,000,000-record compiled
// design back to a DST file against copying that compiled design. Each
// operation runs in a child process of its own so its peak resident memory
// (VmHWM) is its own.
#include "BenchBasics.h"
#include "BenchCommandLine.h"
#include "scratch/ScratchFolder.h"
#include "design/DesignFileIO.h"
#include "design/DesignReplace.h"
#include "design/DstExport.h"
#include "FileBaselines.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using benchsupport::CopyFile;

namespace {

constexpr int REPETITIONS = 3;

// A DST file of `records` records: sequin sections of 200 drops opened and
// closed by 0x43 records, stitches between them, a colour change every fifth
// section, and the end code.
void GenerateDst(const std::string& path, long records) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The records start after this 512-byte header, which is blank apart from its label. A file of
    // 1,000,000 records is therefore 3,000,512 bytes.
    std::vector<char> header(512, ' ');
    std::memcpy(header.data(), "LA:BENCH", 8);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    std::vector<char> block;
    block.reserve(3 * 65536);
    // Collects records and writes them in blocks of 65,536, or 196,608 bytes. That limit is a
    // multiple of three, so a block never splits a record, and it equals the reserved size, so the
    // buffer does not regrow.
    const auto put = [&](std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
        block.push_back(static_cast<char>(b1));
        block.push_back(static_cast<char>(b2));
        block.push_back(static_cast<char>(b3));
        if (block.size() >= 3 * 65536) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            block.clear();
        }
    };
    long written = 0;
    long section = 0;
    // One record is held back throughout for the end code.
    while (written < records - 1) {
        put(0x00, 0x00, 0x43);
        ++written;
        // Stops one record sooner than the stitch loop below, to leave room for the 0x43 that
        // closes the section. With 1,000,000 records the last section is cut to 24 drops: it opens
        // as record 999,974 and closes as record 999,999.
        for (int i = 0; i < 200 && written < records - 2; ++i, ++written)
            put(i % 2 ? 0x05 : 0x0A, 0x81, 0x83); // drops of about 1 mm
        put(0x00, 0x00, 0x43);
        ++written;
        for (int i = 0; i < 50 && written < records - 1; ++i, ++written)
            put(0x01, 0x80, 0x03);
        // A full section is 1 + 200 + 1 + 50 = 252 records, so a colour change comes once in
        // 1,261. The increment stands first so that a section is counted even when no room is
        // left.
        if (++section % 5 == 0 && written < records - 1) {
            put(0x00, 0x00, 0xC3);
            ++written;
        }
    }
    put(0x00, 0x00, 0xF3);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    // A failed write leaves the stream's error state set, so this one test also covers the blocks
    // written by put.
    if (!out)
        std::fprintf(stderr, "bench-convert: cannot write %s\n", path.c_str()), std::exit(1);
}

int RunChild(const std::string& what, const std::string& in, const std::string& out) {
    return benchsupport::TimeChildRun([&] {
        if (what == "convert") {
            const DesignExport exported = ExportCompiledDesign(in, out);
            if (!exported.result.ok)
                std::fprintf(stderr, "bench-convert: %s\n", exported.result.Describe().c_str());
            return exported.result.ok;
        }
        if (what == "export") {
            DesignResult result;
            UniqueFd design = OpenDesignPath(in, O_RDONLY, result);
            DstExportCounts counts;
            if (result.ok)
                result = WriteOutputFile(out, [&](BufferedWriter& writer) {
                    return WriteDstStitchFile(design.Get(), writer, "BENCH", counts);
                });
            if (!result.ok)
                std::fprintf(stderr, "bench-convert: %s\n", result.Describe().c_str());
            return result.ok;
        }
        return CopyFile(in, out);
    });
}

struct Measure {
    double seconds = 0;
    long peakKb = 0;
    double outputMegabytes = 0;
};

// Adds the output size to the time and peak that BestOfChildRuns returns. The callback must read
// the size before it removes the file.
Measure RunInChild(const std::string& what, const std::string& in, const std::string& out) {
    Measure measure;
    const benchsupport::ChildMeasure best =
        benchsupport::BestOfChildRuns("bench-convert", REPETITIONS, what, in, out, [&] {
            measure.outputMegabytes = static_cast<double>(std::filesystem::file_size(out)) / 1e6;
            std::filesystem::remove(out);
        });
    measure.seconds = best.seconds;
    measure.peakKb = best.peakKb;
    return measure;
}

void Report(const std::string& folder, long records) {
    const std::string in = folder + "/design-" + std::to_string(records) + ".dst";
    GenerateDst(in, records);
    const double megabytes = static_cast<double>(std::filesystem::file_size(in)) / 1e6;
    // The output the conversion makes, to be copied as the second baseline.
    const std::string output = folder + "/output-" + std::to_string(records) + ".dat";
    const DesignExport made = ExportCompiledDesign(in, output);
    if (!made.result.ok) {
        std::fprintf(stderr, "bench-convert: %s\n", made.result.Describe().c_str());
        std::exit(1);
    }
    const Measure copy = RunInChild("copy", in, folder + "/copy.dat");
    const Measure copyOutput = RunInChild("copy", output, folder + "/copy.dat");
    std::filesystem::remove(output);
    const Measure convert = RunInChild("convert", in, folder + "/compiled.dat");
    std::printf("%9ld records, %6.1f MB stitch input\n", records, megabytes);
    std::printf("  copy in  %8.1f ms  %8.1f MB/s  peak RSS %6.1f MB  (the input, %.1f MB)\n",
                copy.seconds * 1e3, megabytes / copy.seconds, copy.peakKb / 1024.0,
                copy.outputMegabytes);
    std::printf("  copy out %8.1f ms  %8.1f MB/s  peak RSS %6.1f MB  (the output, %.1f MB)\n",
                copyOutput.seconds * 1e3, copyOutput.outputMegabytes / copyOutput.seconds,
                copyOutput.peakKb / 1024.0, copyOutput.outputMegabytes);
    std::printf("  convert  %8.1f ms  %8.1f MB/s  peak RSS %6.1f MB  (writes %.1f MB)\n",
                convert.seconds * 1e3, megabytes / convert.seconds, convert.peakKb / 1024.0,
                convert.outputMegabytes);
    std::printf("  convert / copy of the input: %.2fx   convert / copy of the output: %.2fx\n",
                convert.seconds / copy.seconds, convert.seconds / copyOutput.seconds);
    std::filesystem::remove(in);
}

// Export of a compiled design to DST against copying the compiled design.
void ReportExport(const std::string& folder, long records) {
    const std::string stitch = folder + "/export-" + std::to_string(records) + ".dst";
    const std::string compiled = folder + "/export-" + std::to_string(records) + ".dat";
    GenerateDst(stitch, records);
    // Prepares the input for both measurements, so this compile is not timed. The stitch file is
    // not needed once the compiled design exists.
    const DesignExport made = ExportCompiledDesign(stitch, compiled);
    if (!made.result.ok) {
        std::fprintf(stderr, "bench-convert: %s\n", made.result.Describe().c_str());
        std::exit(1);
    }
    std::filesystem::remove(stitch);
    // The compiled design is the input of both operations here, so its size is the base for both
    // rates. The size of the DST file written is shown separately.
    const double megabytes = static_cast<double>(std::filesystem::file_size(compiled)) / 1e6;
    const Measure copy = RunInChild("copy", compiled, folder + "/copy.dat");
    const Measure exported = RunInChild("export", compiled, folder + "/exported.dst");
    std::printf("export of a compiled design, %.1f MB\n", megabytes);
    std::printf("  copy     %8.1f ms  %8.1f MB/s  peak RSS %6.1f MB\n", copy.seconds * 1e3,
                megabytes / copy.seconds, copy.peakKb / 1024.0);
    std::printf("  export   %8.1f ms  %8.1f MB/s  peak RSS %6.1f MB  (writes %.1f MB)\n",
                exported.seconds * 1e3, megabytes / exported.seconds, exported.peakKb / 1024.0,
                exported.outputMegabytes);
    std::printf("  export / copy time ratio: %.2f\n", exported.seconds / copy.seconds);
    std::filesystem::remove(compiled);
}

} // namespace

int main(int argc, char** argv) {
    const int status = benchsupport::CheckBenchCommandLine(
        argc, argv,
        {.usage = "usage: bench-convert\n"
                  "Converts stitch files of 1,000,000 and 10,000,000 records and exports the "
                  "first\ncompiled design back to DST, against copying its input and copying its "
                  "output,\nwith the peak memory of each.\n",
         .child = RunChild});
    if (status != benchsupport::BENCH_RUN)
        return status;

    const ScratchFolder scratch("bench-convert");
    const std::string folder = benchsupport::ScratchPathOf("bench-convert", scratch);
    std::printf("bench-convert in %s (best of %d runs, each in its own process)\n", folder.c_str(),
                REPETITIONS);
    Report(folder, 1000000);
    Report(folder, 10000000);
    ReportExport(folder, 1000000);
    return 0;
}
