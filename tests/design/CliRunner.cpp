/*
 * Runs tessaro-cli through the shell with both output streams sent to files, then reads the files
 * back into a CliRun with the exit status.
 */
#include "CliRunner.h"

#include <algorithm>
#include <cstdlib>
#include <sys/wait.h>

// The text must not contain a single quote itself, which would end the quoting.
std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

namespace {

CliRun Run(const std::string& environment, const std::string& arguments,
           const std::string& stdoutPath) {
    // One folder serves all calls in the process, and each call overwrites the files of the one
    // before. Calls must therefore not overlap, and results are copied into the CliRun before
    // returning.
    static TempDir outputs;
    const std::string out = stdoutPath.empty() ? outputs.File("out") : stdoutPath;
    const std::string err = outputs.File("err");
    const std::string command = (environment.empty() ? "" : "env " + environment + " ") +
                                std::string(BIN_DIR) + "/tessaro-cli " + arguments + " >" +
                                Quote(out) + " 2>" + Quote(err);
    const int raw = std::system(command.c_str());
    CliRun run;
    // Stays -1 when the shell did not exit normally.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (stdoutPath.empty()) {
        run.outBytes = ReadWholeFile(out);
        run.out.assign(run.outBytes.begin(), run.outBytes.end());
    }
    const Bytes errBytes = ReadWholeFile(err);
    run.err.assign(errBytes.begin(), errBytes.end());
    return run;
}

} // namespace

CliRun RunCli(const std::string& arguments, const std::string& stdoutPath) {
    return Run("", arguments, stdoutPath);
}

CliRun RunCliWithEnvironment(const std::string& environment, const std::string& arguments) {
    return Run(environment, arguments, "");
}

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}
