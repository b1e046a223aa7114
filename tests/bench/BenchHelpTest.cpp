// Every bench program answers --help with its usage and refuses what it does
// not take with status 2, without running a benchmark.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Outcome {
    int status = -1;
    std::string out;
};

// Runs BIN_DIR/`program` `arguments`, standard error thrown away.
Outcome RunBench(const std::string& program, const std::string& arguments) {
    const std::string command =
        std::string(BIN_DIR) + "/" + program + " " + arguments + " 2>/dev/null";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return outcome;
    char buffer[256];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        outcome.out.append(buffer, got);
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

const char* const PROGRAMS[] = {"bench-clean-delete", "bench-convert", "bench-link",
                                "bench-preview",      "bench-repeat",  "bench-run",
                                "bench-thumbnail"};

TEST(BenchPrograms, AnswerHelpWithTheirUsage) {
    for (const char* program : PROGRAMS) {
        for (const char* option : {"--help", "-h"}) {
            const Outcome outcome = RunBench(program, option);
            EXPECT_EQ(outcome.status, 0) << program << " " << option;
            EXPECT_EQ(outcome.out.rfind(std::string("usage: ") + program, 0), 0u)
                << program << " " << option << " printed: " << outcome.out;
        }
    }
}

TEST(BenchPrograms, RefuseWhatTheyDoNotTake) {
    for (const char* program : PROGRAMS) {
        for (const char* arguments : {"--no-such-option", "many 1", "1 2 3 4"}) {
            const Outcome outcome = RunBench(program, arguments);
            EXPECT_EQ(outcome.status, 2) << program << " " << arguments;
            // Nothing ran: a benchmark prints its figures on standard output.
            EXPECT_EQ(outcome.out, "") << program << " " << arguments;
        }
    }
    // A valued option without its number.
    EXPECT_EQ(RunBench("bench-run", "--load").status, 2);
    EXPECT_EQ(RunBench("bench-run", "--paced x").status, 2);
}

} // namespace
