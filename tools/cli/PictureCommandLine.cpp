/*
 * Handles the two ends of a picture command: reading its arguments before the drawing, and
 * reporting or writing the result after it. Each step returns an exit status, and the caller goes
 * on only with EXIT_OK.
 */
#include "cli/PictureCommandLine.h"

#include "cli/CliCommand.h"
#include "design/DesignFileIO.h"
#include "design/DesignReplace.h"

int TakePictureArguments(const CliCommand& command, const std::vector<std::string>& args,
                         const SizeOption& size, PictureArguments& arguments) {
    std::vector<std::string> paths;
    bool sizeGiven = false;
    // The defaults are set first and stand when no --size is given.
    arguments.width = size.defaultWidth;
    arguments.height = size.defaultHeight;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A second --size, or one without a value, fails this test and ends in the usage error
        // because of its dash.
        if (args[i] == "--size" && !sizeGiven && i + 1 < args.size()) {
            sizeGiven = true;
            if (!size.parse(args[++i], arguments.width, arguments.height)) {
                ReportError("bad --size \"" + args[i] + "\": " + size.takes);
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
    arguments.path = paths[0];
    arguments.outPath = paths[1];
    return EXIT_OK;
}

// With `maxDigits` 4, "800x600" gives 800 and leaves `pos` on the x, while "12345" is refused. A
// number of maxDigits + 1 digits must still fit an int.
bool ParseSizeDigits(const std::string& text, std::size_t& pos, std::size_t maxDigits, int& value) {
    const std::size_t start = pos;
    value = 0;
    // One digit more than allowed is read, so that a longer number is refused.
    while (pos < text.size() && pos - start <= maxDigits && text[pos] >= '0' && text[pos] <= '9')
        value = value * 10 + (text[pos++] - '0');
    return pos > start && pos - start <= maxDigits;
}

// A failed drawing returns before the output is touched.
int FinishPicture(const std::string& path, const DesignResult& result, const std::string& outPath,
                  const std::vector<std::uint8_t>& png) {
    if (!result.ok) {
        ReportError(path + ": " + result.Describe());
        return EXIT_REFUSED;
    }
    const DesignResult written = WriteOutputFile(outPath, [&](BufferedWriter& out) {
        return out.Write(png.data(), png.size()) ? DesignResult::Ok() : out.Error();
    });
    if (!written.ok) {
        ReportError(outPath + ": " + written.Describe());
        return EXIT_REFUSED;
    }
    return EXIT_OK;
}
