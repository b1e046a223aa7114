// tessaro-cli thumbnail FILE OUT.png [--size N]
//
// FILE as a square picture of N x N pixels (256 unless --size says
// otherwise): its marks in the units' colours on black, as a PNG that
// carries the desktop's thumbnail keys (the file's URI and modification
// time, taken before it is read). FILE is only read: a stitch file is
// decoded into the tools' scratch folder. A file that cannot be loaded
// gives no image, and OUT is left as it was.
#include "cli/CliCommand.h"

#include "cli/FileIdentity.h"
#include "cli/LoadedDesign.h"
#include "cli/SourceOffsets.h"
#include "design/DesignReplace.h"
#include "thumbnail/DesignThumbnail.h"
#include "thumbnail/ThumbnailKeys.h"

#include <cstdint>

namespace {

inline constexpr int DEFAULT_THUMBNAIL_SIZE = 256;

bool ParseThumbnailSize(const std::string& text, int& size) {
    if (text.empty() || text.size() > 4)
        return false;
    size = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        size = size * 10 + (c - '0');
    }
    return size >= MIN_THUMBNAIL_SIZE && size <= MAX_THUMBNAIL_SIZE;
}

} // namespace

int RunThumbnail(const std::vector<std::string>& args) {
    const CliCommand& command = *FindCommand("thumbnail");
    std::vector<std::string> paths;
    int size = DEFAULT_THUMBNAIL_SIZE;
    bool sizeGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--size" && !sizeGiven && i + 1 < args.size()) {
            sizeGiven = true;
            if (!ParseThumbnailSize(args[++i], size)) {
                ReportError("bad --size \"" + args[i] + "\": a number from " +
                            std::to_string(MIN_THUMBNAIL_SIZE) + " to " +
                            std::to_string(MAX_THUMBNAIL_SIZE));
                return EXIT_USAGE;
            }
        } else if (!args[i].empty() && args[i][0] != '-') {
            paths.push_back(args[i]);
        } else {
            return UsageError(command);
        }
    }
    if (paths.size() != 2)
        return UsageError(command);
    const std::string& path = paths[0];
    const std::string& outPath = paths[1];

    PngText keys;
    std::string error;
    DesignResult result = ThumbnailKeysOf(path, keys, error)
                              ? DesignResult::Ok()
                              : DesignResult::Fail("cannot examine the file: " + error);
    // A file manager may run the thumbnailer in a sandbox of its own, which
    // shows its own /tmp but not the user's $TMPDIR.
    LoadedDesign design(ScratchPlace::BaseOrTmp);
    if (result.ok)
        result = LoadDesignForTools(path, design, DesignCopy::WhenCompiling);
    if (result.ok && IsSameFile(path, outPath))
        result = DesignResult::Fail("output " + outPath + " is the input file itself");
    platform::ViewCanvas canvas(size, size, platform::RGB_BLACK);
    if (result.ok) {
        const PlotExtents extents{design.stats.minX, design.stats.maxX, design.stats.minY,
                                  design.stats.maxY};
        result =
            InTermsOfSource(path, design, DrawDesignThumbnail(canvas, design.fd.Get(), extents));
    }
    std::vector<std::uint8_t> png;
    if (result.ok && !(canvas.EncodePng(png, error) && AddPngTextChunks(png, keys, error)))
        result = DesignResult::Fail(error);
    if (!result.ok) {
        ReportError(path + ": " + result.Describe());
        return EXIT_REFUSED;
    }
    result = WriteOutputFile(outPath, [&](BufferedWriter& out) {
        return out.Write(png.data(), png.size()) ? DesignResult::Ok() : out.Error();
    });
    if (!result.ok) {
        ReportError(outPath + ": " + result.Describe());
        return EXIT_REFUSED;
    }
    return EXIT_OK;
}
