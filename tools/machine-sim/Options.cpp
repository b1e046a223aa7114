#include "MachineSim.h"

#include <cstdlib>
#include <cstring>

namespace machinesim {

namespace {

bool ParseCount(const char* text, int& value) {
    char* end = nullptr;
    long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < 0 || parsed > 1000000000L) {
        return false;
    }
    value = static_cast<int>(parsed);
    return true;
}

} // namespace

std::string UsageText() {
    return "usage: tessaro-machine-sim [options]\n"
           "Emulates the sequin machine's controller on a pseudo-terminal and prints\n"
           "the device to use as its first line (run tessaro with TESSARO_PORT=<it>).\n"
           "  --link PATH            also make a symbolic link PATH to the device\n"
           "  --log FILE             log every byte received and sent to FILE\n"
           "  --mismatch             answer the status query with 20 (program mismatch)\n"
           "  --silent               do not answer the status query\n"
           "  --stop-on N            answer the N-th frame movement with 177 (stopped)\n"
           "  --no-ack               never acknowledge frame movements\n"
           "  --stop-ready-after N   stop sending 27 after N packets of a run\n"
           "  --hang-up-after N      close the line after N packets of a run\n"
           "  --noise                send noise bytes after each reply\n"
           "  --ack-delay MS         base time of a frame movement (default 20)\n"
           "  --home-delay MS        time of the move to the reference position (default 100)\n"
           "  --flat-out             do not pace output like a 76800-baud line\n"
           "  --help                 show this text\n";
}

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        auto needValue = [&](const char* what) {
            if (!hasValue) {
                error = arg + " needs " + what;
                return false;
            }
            return true;
        };
        auto count = [&](int& value) {
            if (!needValue("a number")) {
                return false;
            }
            if (!ParseCount(argv[++i], value)) {
                error = arg + ": not a count: " + argv[i];
                return false;
            }
            return true;
        };
        int value = 0;
        if (arg == "--link") {
            if (!needValue("a path")) {
                return false;
            }
            options.linkPath = argv[++i];
        } else if (arg == "--log") {
            if (!needValue("a file name")) {
                return false;
            }
            options.logPath = argv[++i];
        } else if (arg == "--mismatch") {
            options.status = StatusReply::Mismatch;
        } else if (arg == "--silent") {
            options.status = StatusReply::Silent;
        } else if (arg == "--stop-on") {
            if (!count(options.stopOnMovement)) {
                return false;
            }
        } else if (arg == "--no-ack") {
            options.noAck = true;
        } else if (arg == "--stop-ready-after") {
            if (!count(options.stopReadyAfter)) {
                return false;
            }
        } else if (arg == "--hang-up-after") {
            if (!count(options.hangUpAfter)) {
                return false;
            }
        } else if (arg == "--noise") {
            options.noise = true;
        } else if (arg == "--ack-delay") {
            if (!count(value)) {
                return false;
            }
            options.ackDelayBase = std::chrono::milliseconds(value);
        } else if (arg == "--home-delay") {
            if (!count(value)) {
                return false;
            }
            options.homeDelay = std::chrono::milliseconds(value);
        } else if (arg == "--flat-out") {
            options.flatOut = true;
        } else {
            error = "unknown option: " + arg;
            return false;
        }
    }
    return true;
}

} // namespace machinesim
