/*
 * Feeds a table of argument lists to ParseTessaroCommandLine and compares the action, port, file
 * and error text of each result.
 */
#include "shell/TessaroCommandLine.h"

#include <gtest/gtest.h>

namespace {

using Action = TessaroCommandLine::Action;

TEST(TessaroCommandLine, OptionsFileAndRefusals) {
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::string port;
        std::string file;
        std::string error;
    };
    // An unknown option ahead of --help is refused, while a file ahead of --version is still
    // recorded. After a bare -- an argument with dashes counts as a file, and so does a single
    // dash. A refusal leaves port and file empty, even for two files, and an empty device after
    // --port= counts as missing.
    const Case cases[] = {
        {{}, Action::Run, "", "", ""},
        {{"design.dst"}, Action::Run, "", "design.dst", ""},
        {{"--port", "/dev/ttyUSB0"}, Action::Run, "/dev/ttyUSB0", "", ""},
        {{"--port=/dev/ttyACM0", "d.dst"}, Action::Run, "/dev/ttyACM0", "d.dst", ""},
        {{"--", "--odd-name"}, Action::Run, "", "--odd-name", ""},
        {{"-"}, Action::Run, "", "-", ""},
        {{"--help"}, Action::Help, "", "", ""},
        {{"--bogus", "--help"}, Action::Refused, "", "", "unknown option '--bogus'"},
        {{"d.dst", "--version"}, Action::Version, "", "d.dst", ""},
        {{"--port"}, Action::Refused, "", "", "option '--port' requires a device"},
        {{"--port="}, Action::Refused, "", "", "option '--port' requires a device"},
        {{"-x"}, Action::Refused, "", "", "unknown option '-x'"},
        {{"a", "b"}, Action::Refused, "", "", "more than one file: 'a' and 'b'"},
    };
    for (const Case& c : cases) {
        const TessaroCommandLine line = ParseTessaroCommandLine(c.arguments);
        const std::string given = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(line.action, c.action) << given;
        EXPECT_EQ(line.portDevice, c.port) << given;
        EXPECT_EQ(line.documentPath, c.file) << given;
        EXPECT_EQ(line.error, c.error) << given;
    }
}

} // namespace
