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
#include "cli/PictureCommandLine.h"
#include "cli/SourceOffsets.h"
#include "design/DesignReplace.h"
#include "thumbnail/DesignThumbnail.h"
#include "thumbnail/ThumbnailKeys.h"

#include <cstdint>

namespace {

inline constexpr int DEFAULT_THUMBNAIL_SIZE = 256;

// One to four digits, for both sides.
bool ParseThumbnailSize(const std::string& text, int& width, int& height) {
    std::size_t pos = 0;
    if (!ParseSizeDigits(text, pos, 4, width) || pos != text.size())
        return false;
    height = width;
    return width >= MIN_THUMBNAIL_SIZE && width <= MAX_THUMBNAIL_SIZE;
}

const SizeOption THUMBNAIL_SIZE_OPTION{DEFAULT_THUMBNAIL_SIZE, DEFAULT_THUMBNAIL_SIZE,
                                       ParseThumbnailSize,
                                       "a number from " + std::to_string(MIN_THUMBNAIL_SIZE) +
                                           " to " + std::to_string(MAX_THUMBNAIL_SIZE)};

} // namespace

int RunThumbnail(const std::vector<std::string>& args) {
    const CliCommand& command = *FindCommand("thumbnail");
    PictureArguments picture;
    if (const int status = TakePictureArguments(command, args, THUMBNAIL_SIZE_OPTION, picture);
        status != EXIT_OK)
        return status;
    const std::string& path = picture.path;
    const std::string& outPath = picture.outPath;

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
    platform::ViewCanvas canvas(picture.width, picture.height, platform::RGB_BLACK);
    if (result.ok) {
        const PlotExtents extents{design.stats.minX, design.stats.maxX, design.stats.minY,
                                  design.stats.maxY};
        result =
            InTermsOfSource(path, design, DrawDesignThumbnail(canvas, design.fd.Get(), extents));
    }
    std::vector<std::uint8_t> png;
    if (result.ok && !(canvas.EncodePng(png, error) && AddPngTextChunks(png, keys, error)))
        result = DesignResult::Fail(error);
    return FinishPicture(path, result, outPath, png);
}
