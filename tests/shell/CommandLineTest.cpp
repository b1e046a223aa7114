/*
 * Checks the command line at two levels: the parser is called directly with argument lists, and
 * the built program is run through the shell. For a program run, the exit status and both output
 * streams are gathered in a ProgramRun, with the streams passing through temporary files. The
 * display variables are taken away from every run, so a display is named only where a case puts
 * one back.
 */
#include "shell/TessaroCommandLine.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <sys/wait.h>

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
    // A refusal leaves port and file empty, even in the "a", "b" row where the first name alone
    // would have been accepted. An unknown option ahead of --help wins over it, whereas a file
    // ahead of --version is still reported.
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
        // front() on an empty vector is undefined, and the first case has no arguments.
        const std::string given = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(line.action, c.action) << given;
        EXPECT_EQ(line.portDevice, c.port) << given;
        EXPECT_EQ(line.documentPath, c.file) << given;
        EXPECT_EQ(line.error, c.error) << given;
    }
}

struct ProgramRun {
    // Stays -1 for a run that did not exit normally, which matches no status the tests expect.
    int status = -1;
    std::string out;
    std::string err;
};

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Appended, not added: GCC 12 warns falsely on "'" + std::string.
std::string Quoted(const std::string& text) {
    // The single quotes keep the shell from splitting or expanding a path; the text must hold no
    // single quote of its own.
    std::string quoted(1, '\'');
    quoted.append(text).push_back('\'');
    return quoted;
}

// Runs the built program with `environment` (assignments for env(1), after
// the display variables are taken away) and `arguments`.
ProgramRun RunTessaro(const std::string& environment, const std::string& arguments) {
    // A folder apart from the caller's, so the captured output never shows up when a test lists
    // its own folder. It must last until both files are read.
    TempDir outputs;
    // env handles its -u options before the assignments that follow, so DISPLAY=:4242 in
    // `environment` takes effect after the inherited value is gone.
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY ";
    command.append(environment).append(" ").append(BIN_DIR).append("/tessaro ");
    // The arguments enter the shell command as they are, so callers quote paths themselves.
    command.append(arguments).append(" >").append(Quoted(outputs.File("out")));
    command.append(" 2>").append(Quoted(outputs.File("err")));
    const int raw = std::system(command.c_str());
    ProgramRun run;
    // std::system returns a wait status, not the exit code: an exit with 2 has to be unpacked
    // before it compares equal to 2.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = Text(ReadWholeFile(outputs.File("out")));
    run.err = Text(ReadWholeFile(outputs.File("err")));
    return run;
}

// What the program says before any window: a FILE it cannot load, and no
// display, each in its own words and status, never the toolkit's.
TEST(ProgramCommandLine, RefusalsComeInWordsBeforeAnyWindow) {
    TempDir dir;
    // Its content does not matter to these cases: each run given this file is expected to end at
    // the display, with status 1.
    WriteWholeFile(dir.File("design.dst"), Bytes(600, ' '));
    const std::string design = Quoted(dir.File("design.dst"));
    struct Case {
        const char* what;
        std::string environment;
        std::string arguments;
        int status;
        std::string said;
    };
    // FILE is judged before the display. A missing file without any display, and a folder with a
    // display that is not there, both end with status 2 and not 1.
    const Case cases[] = {
        {"no display", "", "", 1,
         "the window needs a display, and none can be reached "
         "(DISPLAY is not set)"},
        {"no display, with a file", "", design, 1, "DISPLAY is not set"},
        {"a display that is not there", "DISPLAY=:4242", design, 1,
         "the display :4242 cannot be opened"},
        {"a missing file", "", Quoted(dir.File("nosuch.dst")), 2,
         "nosuch.dst': No such file or directory"},
        {"a folder", "DISPLAY=:4242", Quoted(dir.Path()), 2,
         "' is a folder: FILE must be a design file"},
        {"a device", "", "/dev/null", 2, "'/dev/null' is not a regular file"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunTessaro(c.environment, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
        // rfind with position 0 can match only at the start, so this demands the prefix and not
        // just its presence.
        EXPECT_EQ(run.err.rfind("tessaro: ", 0), 0u) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << ": " << run.err;
        EXPECT_EQ(run.err.find("GTK"), std::string::npos) << c.what << ": " << run.err;
        // Exactly one newline means one line of message, with no toolkit warning beside it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.out.empty()) << c.what;
    }
    // Refused runs must leave nothing behind next to the design.
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"design.dst"});
}

TEST(ProgramCommandLine, HelpSaysWhatFileDoesWithoutADisplay) {
    const ProgramRun run = RunTessaro("", "--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, TessaroUsageText());
    // The usage text is wrapped, so line breaks become spaces and the phrase is found wherever the
    // wrapping falls.
    std::string flat = run.out;
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    EXPECT_NE(flat.find("is loaded as \"Design Load\" loads it once the machine has answered "
                        "ready"),
              std::string::npos)
        << run.out;
}

} // namespace
