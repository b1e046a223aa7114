// The command line of the bench programs, checked before anything runs:
// --help (or -h) prints the usage and ends with status 0; an option the
// program does not take, a value that is not a whole number, or more
// arguments than it takes are refused with status 2, as every program of
// the tree does. A program that runs its operations as children of its own
// (BestOfChildRuns) also takes "--child WHAT A B", which runs the child.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace benchsupport {

inline constexpr int BENCH_RUN = -1;

struct BenchArguments {
    const char* usage;                                   // the usage text, from "usage: NAME"
    std::initializer_list<std::string_view> valued = {}; // options followed by a number
    int positional = 0;                                  // numbers the program takes on its own
    std::initializer_list<std::string_view> texts = {};  // options followed by any text
    // The work of a child run and its exit status; none when the program has no children.
    int (*child)(const std::string& what, const std::string& a, const std::string& b) = nullptr;
};

// BENCH_RUN when the program may go on, else the status to end with.
int CheckBenchCommandLine(int argc, char** argv, const BenchArguments& arguments);

} // namespace benchsupport
