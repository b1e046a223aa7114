/*
 * Turns the program's arguments into one result, checks that a named file can be loaded, and
 * supplies the help text. Parsing looks only at the words and never at the disk; CheckDocumentPath
 * does that separately. Both report a problem as text, leaving it to the caller to print it and
 * choose the exit status.
 */
#include "shell/TessaroCommandLine.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Starts from a fresh result, so a refusal carries no device or file read before the error.
TessaroCommandLine Refuse(std::string error) {
    TessaroCommandLine line;
    line.action = TessaroCommandLine::Action::Refused;
    line.error = std::move(error);
    return line;
}

} // namespace

TessaroCommandLine ParseTessaroCommandLine(const std::vector<std::string>& arguments) {
    TessaroCommandLine line;
    bool optionsEnded = false;
    bool fileGiven = false;
    // Arguments are taken left to right and the first decisive one ends the parse: "--help
    // --bogus" gives the help, "--bogus --help" is refused. When --port is repeated, the last
    // device wins.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            line.action = TessaroCommandLine::Action::Help;
            return line;
        } else if (!optionsEnded && argument == "--version") {
            line.action = TessaroCommandLine::Action::Version;
            return line;
        } else if (!optionsEnded && (argument == "--port" || argument.starts_with("--port="))) {
            std::string device;
            if (argument == "--port") {
                if (i + 1 == arguments.size())
                    return Refuse("option '--port' requires a device");
                // Steps over the device so that the loop does not read it again as FILE. It is
                // taken as it stands, even with a leading dash.
                device = arguments[++i];
            } else {
                // "--port=" is 7 characters long, so "--port=/dev/ttyUSB0" leaves "/dev/ttyUSB0".
                device = argument.substr(7);
            }
            if (device.empty())
                return Refuse("option '--port' requires a device");
            // A lone "-" fails the size test and counts as a file name, as does anything after
            // "--".
            line.portDevice = device;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            return Refuse("unknown option '" + argument + "'");
        } else if (fileGiven) {
            return Refuse("more than one file: '" + line.documentPath + "' and '" + argument + "'");
        } else {
            // A flag of its own, because an empty argument also counts as the file and leaves
            // documentPath empty.
            fileGiven = true;
            line.documentPath = argument;
        }
    }
    return line;
}

std::string CheckDocumentPath(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes. An empty result means the
    // path can be loaded.
    if (::stat(path.c_str(), &st) != 0)
        return "cannot load '" + path + "': " + std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return "'" + path +
               "' is a folder: FILE must be a design file (choose one in a folder with "
               "Design Load)";
    if (!S_ISREG(st.st_mode))
        return "'" + path + "' is not a regular file: FILE must be a design file";
    if (::access(path.c_str(), R_OK) != 0)
        return "cannot load '" + path + "': " + std::strerror(errno);
    return "";
}

// Written by hand: a change to the options parsed above needs the same change here.
std::string TessaroUsageText() {
    return "usage: tessaro [--port DEVICE] [FILE]\n"
           "       tessaro --help | --version\n"
           "The operator program of the sequin machine. It talks to the machine's\n"
           "controller over a serial line at 76800 baud, 8 data bits, no parity, 2 stop\n"
           "bits; when the line cannot be opened, the status bar and standard error say\n"
           "why. FILE, a DST or DSB stitch file or a compiled design, is loaded as\n"
           "\"Design Load\" loads it once the machine has answered ready (a stitch file\n"
           "is compiled and replaced, its original kept); it also names the window.\n"
           "  --port DEVICE  the machine's serial line, e.g. /dev/ttyUSB0; wins over\n"
           "                 TESSARO_PORT\n"
           "  --help         show this text\n"
           "  --version      show the version\n"
           "Environment:\n"
           "  TESSARO_PORT   the machine's line when --port is not given (default\n"
           "                 /dev/ttyS0, the first serial port, COM1)\n"
           "Exit status: 0 after the window is closed, 1 when the program cannot start\n"
           "(no display, for one), 2 for a command line it cannot take or a FILE that\n"
           "cannot be loaded (missing, unreadable, a folder).\n";
}
