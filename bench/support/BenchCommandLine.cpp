/*
 * Checks a bench program's arguments in one pass that stops at the first one it cannot accept, and
 * hands back only a status, never the values themselves.
 */
#include "BenchCommandLine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace benchsupport {

namespace {

bool IsWholeNumber(std::string_view text) {
    // The empty text is ruled out first because all_of holds for an empty range. Signs are no
    // digits, so "-5" and "+5" both fail.
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

// "PROGRAM: WHY 'ARGUMENT'" and the usage on standard error.
int Refuse(const char* program, const char* why, std::string_view argument, const char* usage) {
    // A string_view carries no terminator of its own, so its length goes along as the precision.
    std::fprintf(stderr, "%s: %s '%.*s'\n%s", program, why, static_cast<int>(argument.size()),
                 argument.data(), usage);
    return 2;
}

} // namespace

int CheckBenchCommandLine(int argc, char** argv, const BenchArguments& arguments) {
    const char* program = argc > 0 ? argv[0] : "bench";
    if (const char* slash = std::strrchr(program, '/'))
        program = slash + 1;
    // Tested ahead of the scan, which has no case of its own for "--child".
    if (arguments.child != nullptr && argc == 5 && std::string_view(argv[1]) == "--child")
        return arguments.child(argv[2], argv[3], argv[4]);
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(arguments.usage, stdout);
            // A usage text that could not be written out gives status 1.
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        const bool valued = std::find(arguments.valued.begin(), arguments.valued.end(), argument) !=
                            arguments.valued.end();
        const bool texted = std::find(arguments.texts.begin(), arguments.texts.end(), argument) !=
                            arguments.texts.end();
        if (texted) {
            if (i + 1 >= argc)
                return Refuse(program, "needs a value after", argument, arguments.usage);
            ++i;
        } else if (valued) {
            if (i + 1 >= argc || !IsWholeNumber(argv[i + 1]))
                return Refuse(program, "needs a whole number after", argument, arguments.usage);
            // Steps over the value, so that it is not counted as a positional number.
            ++i;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return Refuse(program, "unknown option", argument, arguments.usage);
        } else if (!IsWholeNumber(argument)) {
            return Refuse(program, "not a whole number:", argument, arguments.usage);
        } else if (++positional > arguments.positional) {
            // With positional = 1, "5 6" counts 5 as the first and is refused at 6, where the
            // count reaches 2.
            return Refuse(program, "one argument too many:", argument, arguments.usage);
        }
    }
    return BENCH_RUN;
}

} // namespace benchsupport
