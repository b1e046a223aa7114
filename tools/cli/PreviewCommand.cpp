// tessaro-cli preview FILE OUT.png [--size WxH]
//
// The preview pass of FILE drawn as the view draws it into a client area of
// W x H pixels (1366 x 768 unless --size says otherwise) right after a load:
// black background, every mark of the pass with the start cross-hair, the
// three size texts, written as PNG. OUT is written as WriteOutputFile
// says, so a refusal leaves it as it was.
#include "cli/CliCommand.h"

#include "design/DesignReplace.h"
#include "cli/FileIdentity.h"
#include "cli/LoadedDesign.h"
#include "cli/PictureCommandLine.h"
#include "drawing/PreviewPass.h"
#include "cli/SourceOffsets.h"
#include "run/RunSettings.h"
#include "drawing/StartupScreen.h"
#include "platform/canvas/ViewCanvas.h"

#include <cstdint>

namespace {

inline constexpr int DEFAULT_CLIENT_WIDTH = 1366;
inline constexpr int DEFAULT_CLIENT_HEIGHT = 768;
// The plot frame must keep an area inside the client (it leaves 160 pixels
// of the width and 120 of the height aside); the upper bound keeps the image
// within memory and the image library's limits.
inline constexpr int MIN_CLIENT_SIZE = 200;
inline constexpr int MAX_CLIENT_SIZE = 8192;
// The view draws as on a laptop until the monitor settings say otherwise.
inline constexpr std::int32_t PREVIEW_MONITOR_TYPE = 0;

// WxH with one to five digits each.
bool ParseClientSize(const std::string& text, int& width, int& height) {
    std::size_t pos = 0;
    if (!ParseSizeDigits(text, pos, 5, width) || pos >= text.size() || text[pos++] != 'x' ||
        !ParseSizeDigits(text, pos, 5, height) || pos != text.size())
        return false;
    const auto inRange = [](int v) { return v >= MIN_CLIENT_SIZE && v <= MAX_CLIENT_SIZE; };
    return inRange(width) && inRange(height);
}

const SizeOption CLIENT_SIZE_OPTION{DEFAULT_CLIENT_WIDTH, DEFAULT_CLIENT_HEIGHT, ParseClientSize,
                                    "WxH with W and H from " + std::to_string(MIN_CLIENT_SIZE) +
                                        " to " + std::to_string(MAX_CLIENT_SIZE)};

DesignResult DrawPreview(const LoadedDesign& design, platform::ViewCanvas& canvas) {
    const PlotFrame frame = PlotFrameForClient(canvas.Width(), canvas.Height());
    PreviewSettings settings;
    settings.frame = FitFrameOf(frame.left, frame.right, frame.top, frame.bottom);
    settings.extents = {design.stats.minX, design.stats.maxX, design.stats.minY, design.stats.maxY};
    settings.monitorType = PREVIEW_MONITOR_TYPE;
    // The view sizes marks by the primary screen's width; here the image is the screen.
    settings.screenWidth = canvas.Width();
    PlotState plot;
    const DesignResult result = DrawPreviewPass(canvas, design.fd.Get(), settings, plot);
    if (!result.ok)
        return result;
    DrawPreviewSizeTexts(canvas, g_designWidth, g_designHeight, plot.stitchCount);
    return DesignResult::Ok();
}

} // namespace

int RunPreview(const std::vector<std::string>& given) {
    const CliCommand& command = *FindCommand("preview");
    std::vector<std::string> args = given;
    const int accept = TakeFlag(args, OPTION_ACCEPT_UNTERMINATED);
    if (accept < 0)
        return UsageError(command);
    PictureArguments picture;
    if (const int status = TakePictureArguments(command, args, CLIENT_SIZE_OPTION, picture);
        status != EXIT_OK)
        return status;
    const std::string& path = picture.path;
    const std::string& outPath = picture.outPath;

    LoadedDesign design;
    DesignResult result = LoadDesignForTools(path, design, DesignCopy::WhenCompiling, accept == 1);
    if (result.ok && IsSameFile(path, outPath))
        result = DesignResult::Fail("output " + outPath + " is the input file itself");
    platform::ViewCanvas canvas(picture.width, picture.height, platform::RGB_BLACK);
    if (result.ok)
        result = InTermsOfSource(path, design, DrawPreview(design, canvas));
    std::vector<std::uint8_t> png;
    std::string error;
    if (result.ok && !canvas.EncodePng(png, error))
        result = DesignResult::Fail(error);
    return FinishPicture(path, result, outPath, png);
}
