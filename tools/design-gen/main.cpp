// tessaro-design-gen OUTDIR: writes the sample designs with sequins.
#include "SampleDesigns.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

constexpr int EXIT_USAGE = 2;
constexpr int EXIT_FAILED = 1;

void PrintUsage(std::FILE* out) {
    std::fputs("usage: tessaro-design-gen OUTDIR\n"
               "Writes sample DST and DSB designs with sequins into OUTDIR (created if\n"
               "missing), one line per file: name, kind, sequins, colour blocks, size.\n",
               out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        PrintUsage(stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
        PrintUsage(stderr);
        return EXIT_USAGE;
    }
    try {
        std::vector<WrittenSample> written;
        const DesignResult result = WriteSampleDesigns(argv[1], written);
        if (!result.ok) {
            std::fprintf(stderr, "tessaro-design-gen: %s\n", result.Describe().c_str());
            return EXIT_FAILED;
        }
        for (const WrittenSample& s : written)
            std::printf("%-20s %s %6d sequins %3d colour blocks %4d x %4d mm  %s\n",
                        s.fileName.c_str(), StitchKindName(s.kind), s.sequins, s.colourBlocks,
                        (s.max.x - s.min.x) / 10, (s.max.y - s.min.y) / 10, s.description.c_str());
        return std::fflush(stdout) == 0 ? 0 : EXIT_FAILED;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessaro-design-gen: %s\n", e.what());
        return EXIT_FAILED;
    }
}
