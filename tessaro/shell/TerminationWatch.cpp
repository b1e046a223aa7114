/*
 * A timer tick every 100 ms ends the program on a noted signal; a deferred one waits for a later
 * tick.
 */
#include "shell/TerminationWatch.h"

#include "platform/process/TerminationSignals.h"

namespace {

constexpr int TERMINATION_LOOK_MS = 100;

} // namespace

void CTerminationWatch::Begin() {
    Start(TERMINATION_LOOK_MS);
}

void CTerminationWatch::Notify() {
    if (platform::TerminationSignal() != 0 && !platform::TerminationDeferred())
        platform::EndForTerminationSignal();
}
