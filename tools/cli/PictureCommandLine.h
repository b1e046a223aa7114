// What the commands that draw a design into a PNG share: their command line
// (FILE OUT.png and at most one --size VALUE, in any order) and the end of
// their work (the refusal, or the PNG written as WriteOutputFile says).
#pragma once

#include "design/DesignResult.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CliCommand;

// How a command reads the value of its --size.
struct SizeOption {
    int defaultWidth;
    int defaultHeight;
    // Sets width and height from the value; false for a value the command does not take.
    bool (*parse)(const std::string& text, int& width, int& height);
    std::string takes; // what the value must be, as the error says it
};

struct PictureArguments {
    std::string path;
    std::string outPath;
    int width = 0;
    int height = 0;
};

// EXIT_OK with `arguments` filled in, or the status to end with once the
// error or the usage has been printed.
int TakePictureArguments(const CliCommand& command, const std::vector<std::string>& args,
                         const SizeOption& size, PictureArguments& arguments);

// One to `maxDigits` decimal digits from `pos` on, as a number; `pos` ends
// after the digits read. Parsed by hand: std::regex draws GCC 12 false
// maybe-uninitialized warnings inside libstdc++ in the sanitizer build.
bool ParseSizeDigits(const std::string& text, std::size_t& pos, std::size_t maxDigits, int& value);

// The exit status of a picture command: a refused `result` is reported for
// `path`; otherwise `png` replaces `outPath`.
int FinishPicture(const std::string& path, const DesignResult& result, const std::string& outPath,
                  const std::vector<std::uint8_t>& png);
