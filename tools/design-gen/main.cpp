// tessaro-design-gen OUTDIR: writes the sample designs with sequins.
#include "design-gen/SampleDesigns.h"

#include "ProjectVersion.h"

#include <cstdio>
#include <exception>
#include <string>

namespace {

constexpr int EXIT_USAGE = 2;
constexpr int EXIT_FAILED = 1;

void PrintUsage(std::FILE* out) {
    std::fputs("usage: tessaro-design-gen OUTDIR\n"
               "Writes sample DST and DSB designs with sequins into OUTDIR (created if\n"
               "missing), one line per file: name, kind, sequins, colour blocks, size.\n"
               "  --help     show this text\n"
               "  --version  show the version\n"
               "Exit status: 0 done, 1 a design could not be written, 2 a bad command line.\n",
               out);
}

} // namespace

int main(int argc, char** argv) {
    // Stays empty when there is no argument, so the tests below can compare it without looking at
    // argc again.
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        PrintUsage(stdout);
        // Output to a file or pipe is buffered, so a full disk may show up only at the flush. Its
        // result decides the exit status.
        return std::fflush(stdout) == 0 ? 0 : EXIT_FAILED;
    }
    if (argc == 2 && first == "--version") {
        std::printf("tessaro-design-gen %s\n", PROJECT_VERSION_TEXT);
        return std::fflush(stdout) == 0 ? 0 : EXIT_FAILED;
    }
    // An empty argument is refused like a missing one, and a leading dash is taken as a mistyped
    // option, so no folder named after it is made.
    if (argc != 2 || first.empty() || first[0] == '-') {
        if (!first.empty() && first[0] == '-')
            std::fprintf(stderr, "tessaro-design-gen: unknown option '%s'\n", first.c_str());
        else
            std::fprintf(stderr, "tessaro-design-gen: expected one folder\n");
        PrintUsage(stderr);
        return EXIT_USAGE;
    }
    // Exceptions end here as one line and status 1, including those the encoder throws for a
    // design without sequins.
    try {
        std::vector<WrittenSample> written;
        const DesignResult result = WriteSampleDesigns(argv[1], written);
        if (!result.ok) {
            std::fprintf(stderr, "tessaro-design-gen: %s\n", result.Describe().c_str());
            return EXIT_FAILED;
        }
        // The list is printed after the whole set succeeded, so a failure leaves standard output
        // empty. Extents are in 0.1 mm, and the integer division drops the rest: 1234 prints as
        // 123 mm.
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
