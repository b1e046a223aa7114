// tessaro-cli: the design tools of tessaro without a window.
#include "CliCommand.h"

#include <cstdio>
#include <iostream>

namespace {

const CliCommand COMMANDS[] = {
    {"compile", "IN OUT", "write the compiled design that loading IN gives to OUT", RunCompile},
    {"info", "[--json] FILE", "kind, records, size and tape per unit of a design", RunInfo},
    {"repeat", "FILE OUT --count NXxNY [--gap-x MM] [--gap-y MM]",
     "write to OUT the design arranged NX x NY (1..8) with gaps of 5, 10, 15, 20, 30 or 50 mm "
     "(default 10), or restored with 1x1",
     RunRepeat},
    {"packets", "FILE", "write to standard output the bytes the first SEND of FILE sends",
     RunPackets},
    {"preview", "FILE OUT.png [--size WxH]",
     "draw the preview of FILE as the view shows it (1366x768 by default) into OUT.png",
     RunPreview},
};

void PrintUsage(std::ostream& out) {
    out << "usage: tessaro-cli COMMAND ARGUMENTS\n";
    for (const CliCommand& command : COMMANDS)
        out << "  " << command.name << " " << command.usage << "\n      " << command.summary
            << "\n";
}

} // namespace

void ReportError(const std::string& text) {
    std::cerr << "tessaro-cli: " << text << std::endl;
}

int UsageError(const CliCommand& command) {
    std::cerr << "usage: tessaro-cli " << command.name << " " << command.usage << std::endl;
    return EXIT_USAGE;
}

const CliCommand* FindCommand(const std::string& name) {
    for (const CliCommand& command : COMMANDS)
        if (name == command.name)
            return &command;
    return nullptr;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(std::cerr);
        return EXIT_USAGE;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(std::cout);
        return EXIT_OK;
    }
    const CliCommand* command = FindCommand(name);
    if (!command) {
        ReportError("unknown command \"" + name + "\"");
        PrintUsage(std::cerr);
        return EXIT_USAGE;
    }
    return command->run(std::vector<std::string>(argv + 2, argv + argc));
}
