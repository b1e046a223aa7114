// tessaro-machine-sim: the machine's controller on a pseudo-terminal, for
// trying tessaro without a machine.
#include "machine-sim/MachineSim.h"

#include "ProjectVersion.h"

#include <csignal>
#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
    machinesim::Options options;
    std::string error;
    switch (machinesim::ParseCommandLine(argc, argv, options, error)) {
    case machinesim::CommandLineAction::Help:
        std::fputs(machinesim::UsageText().c_str(), stdout);
        // Output to a pipe or file is buffered, so a failed write may only show at the flush; it
        // then becomes exit status 1.
        return std::fflush(stdout) == 0 ? 0 : 1;
    case machinesim::CommandLineAction::Version:
        std::printf("tessaro-machine-sim %s\n", PROJECT_VERSION_TEXT);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case machinesim::CommandLineAction::Refused:
        std::fprintf(stderr, "tessaro-machine-sim: %s\n%s", error.c_str(),
                     machinesim::UsageText().c_str());
        return 2;
    case machinesim::CommandLineAction::Run:
        break;
    }
    // Signals are taken by sigtimedwait below, never by a handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    // Blocking must come before the simulator is made: threads started later inherit the mask, and
    // sigtimedwait needs the signals blocked. A signal that arrives during start stays pending
    // until the first wait, so sim.stop() is still reached.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    machinesim::MachineSim sim(options);
    if (!sim.start(error)) {
        std::fprintf(stderr, "tessaro-machine-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", sim.slavePath().c_str());
    // Without the flush, a script reading the path through a pipe would wait, since this process
    // keeps running with the line in its buffer.
    std::fflush(stdout);

    int reportedOpens = 0;
    int reportedHandBacks = 0;
    const struct timespec tick = {0, 100 * 1000 * 1000};
    for (;;) {
        // Doubles as the loop's 100 ms sleep. A timeout or an interrupted wait returns -1 and
        // falls through to the state checks.
        if (sigtimedwait(&signals, nullptr, &tick) > 0) {
            break;
        }
        machinesim::SimState state = sim.state();
        // The open count is marked as reported only once settings are present, so an open seen
        // before its settings is reported on a later pass. If the count goes from 1 to 3 within
        // one tick, a single line shows the latest settings.
        if (state.lastLineSettings && state.slaveOpens != reportedOpens) {
            reportedOpens = state.slaveOpens;
            const machinesim::LineSettings& line = *state.lastLineSettings;
            std::fprintf(stderr, "tessaro-machine-sim: line settings %s%s\n",
                         line.describe().c_str(),
                         line.isMachineLine() ? "" : " (the machine runs 76800 8N2 raw)");
        }
        if (state.exclusiveHandBacks != reportedHandBacks) {
            reportedHandBacks = state.exclusiveHandBacks;
            std::fprintf(stderr, "tessaro-machine-sim: the program on the line ended without "
                                 "handing back its exclusive use; handed back\n");
        }
        // Checked last, so that news from the same pass is printed before the loop ends.
        if (state.hungUp) {
            std::fprintf(stderr, "tessaro-machine-sim: hung up as asked\n");
            break;
        }
    }
    sim.stop();
    return 0;
}
