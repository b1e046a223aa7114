// Running the built tessaro-cli from the tests: its status, standard output
// and standard error, each kept in a file of a folder of its own.
#pragma once

#include "TestFiles.h"

#include <string>

struct CliRun {
    int status = -1;
    Bytes outBytes;  // standard output as bytes (packets, PNG)
    std::string out; // the same as text
    std::string err;
};

std::string Quote(const std::string& s);

// Runs `tessaro-cli ARGUMENTS`; standard output goes to `stdoutPath` when
// given (and is then not read back).
CliRun RunCli(const std::string& arguments, const std::string& stdoutPath = "");
// The same with `environment` ("NAME=value ...", already quoted) set for the
// program alone.
CliRun RunCliWithEnvironment(const std::string& environment, const std::string& arguments);

// Lines of a text (its newlines).
int Lines(const std::string& text);
