/*
 * Turns the simulator's command line into an Options object and holds the help text.
 * ParseCommandLine drives getopt_long through a table of long options. It writes each accepted
 * value straight into the caller's Options and returns an action telling the caller to run, show
 * help, show the version or refuse. Number arguments pass through ParseCount, and a refusal leaves
 * its message in `error`, so nothing is printed here. ParseOptions narrows the same result to a
 * bool. The scan uses getopt's process-wide variables, so two threads must not parse at the same
 * time.
 */
#include "machine-sim/MachineSim.h"

#include <cstdlib>
#include <cstring>
#include <getopt.h>

namespace machinesim {

namespace {

// Accepts a whole decimal number from 0 to 1000000000 and leaves `value` untouched on failure.
// "250" gives 250. "12ms" fails because parsing stops at 'm', and an empty text fails because no
// digit was consumed.
bool ParseCount(const char* text, int& value) {
    char* end = nullptr;
    long parsed = std::strtol(text, &end, 10);
    // strtol clamps a number too large for long to LONG_MAX, which lies above the limit, so
    // overflow is refused here without looking at errno. The limit also keeps the cast to a 32-bit
    // int exact.
    if (end == text || *end != '\0' || parsed < 0 || parsed > 1000000000L) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

// The defaults quoted here (20, 100 and 0 ms) are plain text, not read from Options, so a changed
// default must be changed here too. The text ends in a newline, and callers print it without
// adding one.
std::string UsageText() {
    return "usage: tessaro-machine-sim [options]\n"
           "Emulates the sequin machine's controller on a pseudo-terminal and prints\n"
           "the device to use as its first line (run tessaro with TESSARO_PORT=<it>).\n"
           "Options take their value as --option VALUE or --option=VALUE.\n"
           "  --link PATH            also make a symbolic link PATH to the device\n"
           "  --log FILE             log every byte received and sent to FILE, and the unit\n"
           "                         and frame position at each colour change and at the end\n"
           "                         of each transfer\n"
           "  --mismatch             answer the status query with 20 (program mismatch)\n"
           "  --silent               do not answer the status query\n"
           "  --stop-on N            answer the N-th frame movement with 177 (stopped)\n"
           "  --no-ack               never acknowledge frame movements\n"
           "  --stop-ready-after N   stop sending 27 after N packets of a run\n"
           "  --hang-up-after N      close the line after N packets of a run\n"
           "  --noise                send noise bytes after each reply\n"
           "  --ack-delay MS         base time of a frame movement (default 20)\n"
           "  --home-delay MS        time of the move to the reference position (default 100)\n"
           "  --move-time MS         time a run move takes before the next 27 (default 0)\n"
           "  --flat-out             do not pace output like a 76800-baud line\n"
           "  --help                 show this text\n"
           "  --version              show the version\n"
           "Exit status: 0 after SIGINT, SIGTERM, SIGHUP or a hang-up it was asked for;\n"
           "1 when the pseudo-terminal cannot be made; 2 for a command line it cannot take.\n";
}

// Options are applied in the order given, so a refusal can leave `options` partly filled. `error`
// is written only when the result is Refused. Help and Version return at once: "--help --bogus"
// shows the help, while "--bogus --help" is refused.
CommandLineAction ParseCommandLine(int argc, char** argv, Options& options, std::string& error) {
    enum : int {
        // Numbering starts above every character code, so no option can be mistaken for the ':'
        // and '?' that getopt_long returns for errors.
        OPT_LINK = 1000,
        OPT_LOG,
        OPT_MISMATCH,
        OPT_SILENT,
        OPT_STOP_ON,
        OPT_NO_ACK,
        OPT_STOP_READY_AFTER,
        OPT_HANG_UP_AFTER,
        OPT_NOISE,
        OPT_ACK_DELAY,
        OPT_HOME_DELAY,
        OPT_MOVE_TIME,
        OPT_FLAT_OUT,
        OPT_HELP,
        OPT_VERSION,
    };
    // An entry with required_argument guarantees a non-null optarg in its case below. The all-null
    // entry ends the table, so new options go before it.
    static const struct option LONG_OPTIONS[] = {
        {"link", required_argument, nullptr, OPT_LINK},
        {"log", required_argument, nullptr, OPT_LOG},
        {"mismatch", no_argument, nullptr, OPT_MISMATCH},
        {"silent", no_argument, nullptr, OPT_SILENT},
        {"stop-on", required_argument, nullptr, OPT_STOP_ON},
        {"no-ack", no_argument, nullptr, OPT_NO_ACK},
        {"stop-ready-after", required_argument, nullptr, OPT_STOP_READY_AFTER},
        {"hang-up-after", required_argument, nullptr, OPT_HANG_UP_AFTER},
        {"noise", no_argument, nullptr, OPT_NOISE},
        {"ack-delay", required_argument, nullptr, OPT_ACK_DELAY},
        {"home-delay", required_argument, nullptr, OPT_HOME_DELAY},
        {"move-time", required_argument, nullptr, OPT_MOVE_TIME},
        {"flat-out", no_argument, nullptr, OPT_FLAT_OUT},
        {"help", no_argument, nullptr, OPT_HELP},
        {"version", no_argument, nullptr, OPT_VERSION},
        {nullptr, 0, nullptr, 0},
    };
    // The messages are getopt's own wording, kept in `error` instead of being
    // printed, so that in-process callers decide where they go.
    opterr = 0;
    // In GNU getopt, 0 rather than 1 also resets the internal scanning state left by an earlier
    // call.
    optind = 0; // a fresh scan, also when called more than once
    // Reads the current optarg and, when it is not a count, writes the message itself, so the
    // cases only have to return Refused. "--stop-on x" gives: option '--stop-on': not a count:
    // 'x'.
    const auto count = [&](const char* name, int& value) {
        if (!ParseCount(optarg, value)) {
            error = std::string("option '--") + name + "': not a count: '" + optarg + "'";
            return false;
        }
        return true;
    };
    // Holds a delay in milliseconds until its case converts it to a chrono duration; plain counts
    // go directly into their Options field.
    int value = 0;
    for (;;) {
        int index = -1;
        // The option string names no short options. Its leading colon makes a missing argument
        // come back as ':' instead of '?', which keeps the two messages apart.
        const int opt = getopt_long(argc, argv, ":", LONG_OPTIONS, &index);
        if (opt == -1) {
            break;
        }
        // The name comes from the table, so an abbreviation that getopt_long accepts, such as
        // "--home 5x", is reported in full as '--home-delay'. The index stays -1 when no entry was
        // matched.
        const char* name = index >= 0 ? LONG_OPTIONS[index].name : "";
        switch (opt) {
        case OPT_LINK:
            options.linkPath = optarg;
            break;
        case OPT_LOG:
            options.logPath = optarg;
            break;
        case OPT_MISMATCH:
            // Shares one field with --silent, so whichever of the two comes last wins.
            options.status = StatusReply::Mismatch;
            break;
        case OPT_SILENT:
            options.status = StatusReply::Silent;
            break;
        case OPT_STOP_ON:
            if (!count(name, options.stopOnMovement)) {
                return CommandLineAction::Refused;
            }
            break;
        case OPT_NO_ACK:
            options.noAck = true;
            break;
        case OPT_STOP_READY_AFTER:
            if (!count(name, options.stopReadyAfter)) {
                return CommandLineAction::Refused;
            }
            break;
        case OPT_HANG_UP_AFTER:
            if (!count(name, options.hangUpAfter)) {
                return CommandLineAction::Refused;
            }
            break;
        case OPT_NOISE:
            options.noise = true;
            break;
        case OPT_ACK_DELAY:
            if (!count(name, value)) {
                return CommandLineAction::Refused;
            }
            options.ackDelayBase = std::chrono::milliseconds(value);
            break;
        case OPT_HOME_DELAY:
            if (!count(name, value)) {
                return CommandLineAction::Refused;
            }
            options.homeDelay = std::chrono::milliseconds(value);
            break;
        case OPT_MOVE_TIME:
            if (!count(name, value)) {
                return CommandLineAction::Refused;
            }
            options.runMoveTime = std::chrono::milliseconds(value);
            break;
        case OPT_FLAT_OUT:
            options.flatOut = true;
            break;
        case OPT_HELP:
            return CommandLineAction::Help;
        case OPT_VERSION:
            return CommandLineAction::Version;
        case ':':
            // An argument can only be missing at the end of the command line, and optind has
            // already moved past the option, so the element before it is the option as typed.
            error = std::string("option '") + argv[optind - 1] + "' requires an argument";
            return CommandLineAction::Refused;
        default: {
            std::string given = argv[optind - 1];
            if (optopt != 0) {
                // Cuts the value off for the message: '--noise=3' is reported as '--noise'.
                given = given.substr(0, given.find('='));
                error = "option '" + given + "' doesn't allow an argument";
            } else {
                error = "unrecognized option '" + given + "'";
            }
            return CommandLineAction::Refused;
        }
        }
    }
    // GNU getopt normally moves non-option arguments behind the options, so the first one is found
    // here after all options were applied. A --help elsewhere on the line therefore takes
    // precedence over it.
    if (optind < argc) {
        error = std::string("unexpected argument '") + argv[optind] + "'";
        return CommandLineAction::Refused;
    }
    return CommandLineAction::Run;
}

// Help and Version also give false, with `error` left as it was, so a false result does not always
// come with a message.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    return ParseCommandLine(argc, argv, options, error) == CommandLineAction::Run;
}

} // namespace machinesim
