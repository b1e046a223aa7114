// tessaro-cli info [--json] FILE
#include "cli/CliCommand.h"
#include "run/JsonText.h"

#include "cli/DesignSummary.h"
#include "link/SettingsBlock.h"

#include <cstdio>
#include <iostream>
#include <sstream>

namespace {

// Reads exactly `count` values, so the array must hold that many. The brackets are left to the
// caller, and a count of zero gives an empty string.
std::string JoinInts(const std::int32_t* values, int count) {
    std::ostringstream out;
    for (int i = 0; i < count; ++i)
        out << (i ? ", " : "") << values[i];
    return out.str();
}

// The kind is one of a few fixed words and is quoted directly, while the free texts go through
// JsonText. unit_sizes holds the size indices as stored, not millimetres. moves is the full count
// and settings_move_count is what the mask leaves of it, so the two can differ.
void PrintJson(const DesignSummary& d) {
    const DesignStatistics& s = d.stats;
    std::cout << "{\"kind\": \"" << d.kind << "\", \"kind_reason\": " << JsonText(d.kindReason)
              << ", \"unterminated\": "
              << (d.unterminated ? JsonText(d.unterminatedText) : std::string("null"))
              << ", \"records\": " << s.records << ", \"colour_blocks\": " << s.colourBlocks
              << ", \"min_x\": " << s.minX << ", \"max_x\": " << s.maxX << ", \"min_y\": " << s.minY
              << ", \"max_y\": " << s.maxY << ", \"design_width\": " << d.designWidth
              << ", \"design_height\": " << d.designHeight << ", \"moves\": " << s.moves
              << ", \"settings_move_count\": " << (s.moves & SETTINGS_BLOCK_MOVE_COUNT_MAX)
              << ", \"unit_sizes\": [" << JoinInts(d.unitSize, UNIT_COUNT) << "]"
              << ", \"tape_cm\": [" << JoinInts(d.tapeLength, UNIT_COUNT) << "]"
              << ", \"tape_total_cm\": " << d.tapeLengthTotal << "}" << std::endl;
}

// Turns a size index into text.
std::string SizeText(std::int32_t index) {
    if (index == SIZE_NONE)
        return "None";
    // This test must come before the table lookup, since the index comes from the design and may
    // lie outside the table. The number is shown so that the reader can see what the design holds.
    if (!IsSequinSizeIndex(index))
        return "index " + std::to_string(index) + " (no such size)";
    // The table counts in tenths of a millimetre, and a zero decimal is dropped: 35 gives "3.5
    // mm", 40 gives "4 mm".
    const std::int32_t tenths = SIZE_TENTHS_MM[index];
    char text[32];
    if (tenths % 10)
        std::snprintf(text, sizeof text, "%d.%d mm", tenths / 10, tenths % 10);
    else
        std::snprintf(text, sizeof text, "%d mm", tenths / 10);
    return text;
}

// Keeps the sign and two decimals: 1234 gives "12.34", -50 gives "-0.50".
std::string Millimetres(std::int32_t hundredths) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", hundredths / 100.0);
    return text;
}

void PrintText(const std::string& path, const DesignSummary& d) {
    const DesignStatistics& s = d.stats;
    // Whole millimetres as the preview shows them: |value / 100|.
    const auto wholeMm = [](std::int32_t v) { return v / 100 < 0 ? -(v / 100) : v / 100; };
    std::cout << "File:          " << path << "\n"
              << "Kind:          " << d.kind << " (" << d.kindReason << ")\n";
    if (d.unterminated)
        std::cout << "Unterminated:  taken up to its last whole record: " << d.unterminatedText
                  << "\n";
    std::cout << "Records:       " << s.records << " (end record included)\n"
              << "Moves sent:    " << s.moves << "\n";
    // An empty note means there is nothing to say, and the line is left out.
    const std::string countNote = DescribeTruncatedMoveCount(s.moves);
    if (!countNote.empty())
        std::cout << "Move count:    " << (s.moves & SETTINGS_BLOCK_MOVE_COUNT_MAX)
                  << " in the settings block: " << countNote << "\n";
    // The size is cut to whole millimetres while the range keeps hundredths, so a width of 1299
    // reads 12 mm beside ends that lie 12.99 mm apart.
    std::cout << "Colour blocks: " << s.colourBlocks << "\n"
              << "X size:        " << wholeMm(d.designWidth) << " mm (" << Millimetres(s.minX)
              << " .. " << Millimetres(s.maxX) << " mm)\n"
              << "Y size:        " << wholeMm(d.designHeight) << " mm (" << Millimetres(s.minY)
              << " .. " << Millimetres(s.maxY) << " mm)\n"
              << "Units:\n";
    // Units are numbered from 1 for the reader but stored from 0: unitSize[0] prints as unit 1.
    // Numbers below 10 get a leading blank to line up with two-digit ones.
    for (int k = 0; k < UNIT_COUNT; ++k)
        std::cout << "  " << (k + 1 < 10 ? " " : "") << k + 1 << "  " << SizeText(d.unitSize[k])
                  << ", tape " << d.tapeLength[k] << " cm\n";
    std::cout << "Tape total:    " << d.tapeLengthTotal << " cm" << std::endl;
}

} // namespace

int RunInfo(const std::vector<std::string>& args) {
    bool json = false;
    bool acceptUnterminated = false;
    std::string path;
    // Options and the path may come in any order. Each branch also asks that its item has not been
    // seen yet, so a repeated option, a second path, an empty argument or an unknown option all
    // end in the usage error.
    for (const std::string& arg : args) {
        if (arg == "--json" && !json)
            json = true;
        else if (arg == "--accept-unterminated" && !acceptUnterminated)
            acceptUnterminated = true;
        else if (!arg.empty() && arg[0] != '-' && path.empty())
            path = arg;
        else
            return UsageError(*FindCommand("info"));
    }
    if (path.empty())
        return UsageError(*FindCommand("info"));

    // Printing starts only once the load has succeeded, so a refused design gives no partial
    // report.
    DesignSummary summary;
    const DesignResult result = SummarizeDesign(path, summary, acceptUnterminated);
    if (!result.ok) {
        ReportError(path + ": " + result.Describe());
        return EXIT_REFUSED;
    }
    if (json)
        PrintJson(summary);
    else
        PrintText(path, summary);
    return EXIT_OK;
}
