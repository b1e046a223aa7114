// tessaro-cli repeat FILE OUT --count NXxNY [--gap-x MM] [--gap-y MM]
//
// Writes to OUT what the repeat step leaves after the Repeat setting dialog
// closed with that arrangement. The work happens on a compiled copy in a
// private temporary folder; FILE is only read.
#include "cli/CliCommand.h"

#include "design/CompiledDesign.h"
#include "design/DesignReplace.h"
#include "cli/FileIdentity.h"
#include "cli/LoadedDesign.h"
#include "run/DesignStatistics.h"
#include "run/RepeatFit.h"
#include "run/RepeatStep.h"
#include "run/RunSettings.h"
#include "cli/SourceOffsets.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

// One parsed command line. The counts have no usable default, so ParseArguments insists on
// --count. The gaps are kept as indexes into REPEAT_INTERVAL, not as millimetres.
struct RepeatRequest {
    std::string in;
    std::string out;
    int countX = 0;
    int countY = 0;
    int gapXIndex = 1; // 10 mm
    int gapYIndex = 1;
};

// "NXxNY" with both counts 1..8.
bool ParseCount(const std::string& text, int& countX, int& countY) {
    // Exactly three characters means one digit per count, so "10x2" is refused by its length
    // alone.
    if (text.size() != 3 || (text[1] != 'x' && text[1] != 'X'))
        return false;
    // Characters that are not digits need no test of their own: they land outside the range
    // checked below. In "0x3" the first count is 0, and in "ax3" it is 49.
    countX = text[0] - '0';
    countY = text[2] - '0';
    return countX >= 1 && countX <= REPEAT_COUNT_MAX && countY >= 1 && countY <= REPEAT_COUNT_MAX;
}

// A gap in whole millimetres to its interval index.
std::optional<int> ParseGap(const std::string& text) {
    // The table holds hundredths of a millimetre, so an entry of 1000 matches the text "10". The
    // whole text is compared, so "010", "10.0" and "10mm" match nothing.
    for (int index = 0; index < TABLE_INDEX_COUNT; ++index)
        if (text == std::to_string(REPEAT_INTERVAL[index] / 100))
            return index;
    return std::nullopt;
}

// Takes options and file names in any order. Each option may appear once: a second one fails its
// own branch, falls through to the last one and refuses the line, as an unknown option or an empty
// argument does.
std::optional<RepeatRequest> ParseArguments(const std::vector<std::string>& args) {
    RepeatRequest request;
    bool counted = false, gapX = false, gapY = false;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Worked out before any ++i below, so an option at the end of the line never reads past
        // args.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--count" && hasValue && !counted) {
            if (!ParseCount(args[++i], request.countX, request.countY))
                return std::nullopt;
            counted = true;
        } else if ((arg == "--gap-x" && !gapX) || (arg == "--gap-y" && !gapY)) {
            // The increment steps over the value, but arg still refers to the option's own name,
            // which the two selections below rely on. A missing value and a gap that is not in the
            // table are refused alike.
            const std::optional<int> index = hasValue ? ParseGap(args[++i]) : std::nullopt;
            if (!index)
                return std::nullopt;
            (arg == "--gap-x" ? request.gapXIndex : request.gapYIndex) = *index;
            (arg == "--gap-x" ? gapX : gapY) = true;
        } else if (!arg.empty() && arg[0] != '-') {
            files.push_back(arg);
        } else {
            return std::nullopt;
        }
    }
    if (!counted || files.size() != 2)
        return std::nullopt;
    request.in = files[0];
    request.out = files[1];
    return request;
}

// Fixed at two decimals, so no hundredth is lost: 1250 gives "12.50".
std::string Millimetres(std::int32_t hundredths) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", hundredths / 100.0);
    return text;
}

// Words the final message from what the step did, not from what was asked. The gaps come from the
// shared run settings, so DeriveRepeatIntervals must have run. wasArranged is the state before the
// step, which tells the two unchanged cases apart.
std::string Outcome(const RepeatRequest& request, RepeatAction action, bool wasArranged) {
    switch (action) {
    case RepeatAction::Build:
        return "built a " + std::to_string(request.countX) + " x " +
               std::to_string(request.countY) + " arrangement (gaps " +
               std::to_string(g_repeatIntervalX / 100) + " mm along X, " +
               std::to_string(g_repeatIntervalY / 100) + " mm along Y)";
    case RepeatAction::Restore:
        return "restored the single design";
    case RepeatAction::Unchanged:
        break;
    }
    if (wasArranged)
        return "unchanged: the design already holds an arrangement (restore it with 1x1 first)";
    return "unchanged: 1 x 1 on a single design";
}

} // namespace

// Goes from arguments to a compiled copy, then through the shared repeat settings, the fit check
// and the repeat step to the export. Each stage returns on failure, and OUT is first touched by
// the export.
int RunRepeat(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    const int accept = TakeFlag(args, OPTION_ACCEPT_UNTERMINATED);
    const std::optional<RepeatRequest> parsed = accept < 0 ? std::nullopt : ParseArguments(args);
    if (!parsed)
        return UsageError(*FindCommand("repeat"));
    const RepeatRequest& request = *parsed;
    // The text comparison also catches equal names when the file does not exist; IsSameFile needs
    // both to exist, but sees through links and different spellings.
    if (request.in == request.out || IsSameFile(request.in, request.out)) {
        ReportError(request.out + ": is the input file itself");
        return EXIT_REFUSED;
    }

    LoadedDesign loaded;
    const DesignResult load =
        LoadDesignForTools(request.in, loaded, DesignCopy::Always, accept == 1);
    if (!load.ok) {
        ReportError(request.in + ": " + load.Describe());
        return EXIT_REFUSED;
    }
    // The repeat step and the export take the copy by its path, so the descriptor left from
    // loading is given up first.
    loaded.fd.Reset();
    const std::string& design = loaded.compiledPath;

    // The dialog closed with this arrangement and these gaps.
    g_repeatCountX = request.countX;
    g_repeatCountY = request.countY;
    g_repeatIntervalXIndex = request.gapXIndex;
    g_repeatIntervalYIndex = request.gapYIndex;
    // Has to follow the two index assignments and come before the fit check and the message, which
    // use the intervals.
    DeriveRepeatIntervals();
    // A 1x1 request adds no repeats, so it is not measured against the work area.
    if (request.countX > 1 || request.countY > 1) {
        const RepeatFit fit = ComputeRepeatFit(RepeatFitInputsFromRunSettings());
        if (!fit.fits) {
            ReportError(request.in + ": the " + std::to_string(request.countX) + " x " +
                        std::to_string(request.countY) +
                        " arrangement does not fit the work area: it needs " +
                        Millimetres(fit.totalX) + " x " + Millimetres(fit.totalY) + " mm of " +
                        Millimetres(g_workAreaX) + " x " + Millimetres(g_workAreaYLimit) + " mm");
            return EXIT_REFUSED;
        }
    }

    // Collected before the step runs, so inputs.repeatApplied still describes the design as it was
    // loaded when Outcome reads it.
    const RepeatInputs inputs =
        RepeatInputsFromRunSettings(loaded.stats.colourBlocks, loaded.header.recordCount);
    const RepeatResult repeated = RunRepeatStep(design, inputs);
    if (!repeated.result.ok) {
        ReportError(request.in + ": " + repeated.result.Describe());
        return EXIT_REFUSED;
    }
    // Runs for an unchanged design too, so OUT is written whenever the step succeeds.
    const DesignExport written = ExportCompiledDesign(design, request.out);
    if (!written.result.ok) {
        // The export can fail on either side; the message names OUT only when the fault was
        // reported for that file, otherwise the input.
        ReportError((written.file == request.out ? request.out : request.in) + ": " +
                    written.result.Describe());
        return EXIT_REFUSED;
    }
    std::cerr << "tessaro-cli: repeat: " << Outcome(request, repeated.action, inputs.repeatApplied)
              << std::endl;
    return EXIT_OK;
}
