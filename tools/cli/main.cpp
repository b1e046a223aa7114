// tessaro-cli: the design tools of tessaro without a window.
#include "cli/CliCommand.h"

#include "ProjectVersion.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

// Usage text, lookup and dispatch all read this table, so a new command needs just one row here
// besides its function. RunShop, for one, dereferences FindCommand("shop") without a null check,
// so a row's name must stay equal to the string its function looks up.
const CliCommand COMMANDS[] = {
    {"compile", "IN OUT [--accept-unterminated]",
     "write the compiled design that loading IN gives to OUT", RunCompile},
    {"info", "[--json] FILE [--accept-unterminated]",
     "kind (and why), records, size and tape per unit of a design", RunInfo},
    {"export", "FILE OUT.dst [--accept-unterminated]",
     "write the design (single or arranged) as a DST stitch file that other embroidery "
     "software opens and that compiles back to the same moves",
     RunExport},
    {"repeat", "FILE OUT --count NXxNY [--gap-x MM] [--gap-y MM] [--accept-unterminated]",
     "write to OUT the design arranged NX x NY (1..8) with gaps of 5, 10, 15, 20, 30 or 50 mm "
     "(default 10), or restored with 1x1",
     RunRepeat},
    {"packets", "FILE [--from N] [--accept-unterminated]",
     "write to standard output the bytes the first SEND of FILE sends, or with --from N the "
     "bytes of the transfer that resumes that run after sequin N",
     RunPackets},
    {"preview", "FILE OUT.png [--size WxH] [--accept-unterminated]",
     "draw the preview of FILE as the view shows it (1366x768 by default) into OUT.png",
     RunPreview},
    {"thumbnail", "FILE OUT.png [--size N]",
     "draw FILE as an N x N thumbnail (256 by default, 16 to 1024) for the desktop: its marks "
     "in the units' colours on black, with the file's URI and modification time in the PNG",
     RunThumbnail},
    {"history", "[--since DATE] [--until DATE] [--design NAME] [--json|--csv]",
     "the runs of this PC's production record (DATE is YYYY-MM-DD, both days included), then "
     "their totals per design and per day",
     RunHistory},
    {"shop", "--broker HOST[:PORT] [--json]",
     "every machine of the shop live, one line a machine (state, design, progress, time left, "
     "time stood), from the MQTT broker; --json prints each message for scripts",
     RunShop},
};

// The stream is the caller's choice: standard output when help was asked for, standard error after
// a wrong command line.
void PrintUsage(std::ostream& out) {
    out << "usage: tessaro-cli COMMAND ARGUMENTS\n"
           "       tessaro-cli --help | --version\n"
           "The design tools of tessaro without a window. FILE is a DST or DSB stitch file\n"
           "or a compiled design; it is only read, never changed.\n"
           "Commands:\n";
    for (const CliCommand& command : COMMANDS)
        out << "  " << command.name << " " << command.usage << "\n      " << command.summary
            << "\n";
    out << "Options:\n"
           "  --help     show this text (tessaro-cli COMMAND --help: that command's usage)\n"
           "  --version  show the version\n"
           "Exit status: 0 done; 2 not done: a command line it cannot take, a file it\n"
           "refuses or an output it cannot write, said in one line on standard error.\n"
           "Offsets in messages are byte offsets in FILE.\n"
           "--accept-unterminated takes a stitch file that ends without its end code up to\n"
           "its last whole record. OUT is replaced in one step; a symbolic link keeps its\n"
           "place and its target is replaced; a device or FIFO is written in place.\n";
}

// What a command wrote to standard output reached it, or the run failed.
// The reason is the errno of the failed write, which main clears before the
// command runs.
bool StandardOutputWritten() {
    // The order matters: this moves what the stream holds on to stdout, and the fflush below hands
    // stdout's own buffer to the system. A full disk may show up only at that second step.
    std::cout.flush();
    const bool streamOk = static_cast<bool>(std::cout);
    const bool flushed = std::fflush(stdout) == 0;
    if (streamOk && flushed && !std::ferror(stdout))
        return true;
    // Copied before the message is built, because building strings may change errno. Zero means
    // that no reason is known, and the message then goes without one.
    const int error = errno;
    ReportError(std::string("cannot write to standard output") +
                (error ? std::string(": ") + std::strerror(error) : std::string()));
    return false;
}

int UnknownOption(const std::string& option) {
    ReportError("unknown option '" + option + "'");
    PrintUsage(std::cerr);
    return EXIT_USAGE;
}

} // namespace

// Goes to standard error, so that it never mixes with the data a command writes to standard
// output.
void ReportError(const std::string& text) {
    std::cerr << "tessaro-cli: " << text << std::endl;
}

// Returns 0 when the flag is absent, 1 when it is given once and -1 when it is repeated. Every
// copy is removed in each case, so callers can check what is left by position: {"--json", "a",
// "--json"} becomes {"a"} with the answer -1.
int TakeFlag(std::vector<std::string>& args, const std::string& flag) {
    int count = 0;
    for (auto it = args.begin(); it != args.end();) {
        if (*it == flag) {
            ++count;
            // erase returns the element that moved up into the gap; advancing as well would skip
            // it, and two flags in a row would count as one.
            it = args.erase(it);
        } else {
            ++it;
        }
    }
    return count > 1 ? -1 : count;
}

// Returns the exit status so that a command can print its usage line and leave in one statement.
int UsageError(const CliCommand& command) {
    std::cerr << "usage: tessaro-cli " << command.name << " " << command.usage << std::endl;
    return EXIT_USAGE;
}

// Null for an unknown name. The pointer leads into the static table and stays valid for the whole
// run.
const CliCommand* FindCommand(const std::string& name) {
    for (const CliCommand& command : COMMANDS)
        if (name == command.name)
            return &command;
    return nullptr;
}

int main(int argc, char** argv) {
    // A closed pipe is reported as a failed write, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc < 2) {
        PrintUsage(std::cerr);
        return EXIT_USAGE;
    }
    const std::string name = argv[1];
    // Stays EXIT_OK through the help and version branches, so their output is checked at the end
    // as well: --version into a full disk ends with EXIT_REFUSED.
    int status = EXIT_OK;
    errno = 0;
    // These names are tested before the leading dash, which would otherwise refuse --help and -h
    // as unknown options.
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(std::cout);
    } else if (name == "--version") {
        std::cout << "tessaro-cli " << PROJECT_VERSION_TEXT << "\n";
    } else if (!name.empty() && name[0] == '-') {
        return UnknownOption(name);
    } else if (const CliCommand* command = FindCommand(name); !command) {
        ReportError("unknown command \"" + name + "\"");
        PrintUsage(std::cerr);
        return EXIT_USAGE;
    } else if (argc == 3 && std::string(argv[2]) == "--help") {
        // Taken only when --help is the sole argument after the command; beside other arguments it
        // is passed on to the command like the rest.
        std::cout << "usage: tessaro-cli " << command->name << " " << command->usage << "\n  "
                  << command->summary << "\n";
    } else {
        // With argc 2 both pointers are equal and the command gets an empty list. For "info --json
        // a.dst" it gets {"--json", "a.dst"}.
        status = command->run(std::vector<std::string>(argv + 2, argv + argc));
    }
    // A command that failed has said so already and wrote nothing there.
    if (status == EXIT_OK && !StandardOutputWritten())
        return EXIT_REFUSED;
    return status;
}
