// Ending the program in order when it is asked to by SIGTERM, SIGINT or
// SIGHUP. The handler only notes the signal; the run loop and the main
// loop look at it, keep what must outlive the program (where a run stands)
// and then end the process by that signal, so its exit status says so.
#pragma once

namespace platform {

// Async-signal-safe work done just before the process ends by a signal
// (the machine line's exclusive flag handed back).
using BeforeSignalEnd = void (*)();

// Installs the handlers. A signal the program was started with ignored
// stays ignored. A second signal while the first is still pending ends the
// process at once, for a program that no longer looks.
void WatchTerminationSignals(BeforeSignalEnd beforeEnd);

// The signal that asked the program to end, or 0.
int TerminationSignal();

// While one of these lives, the program has work to finish before it may
// end (a run keeps its resume point): the main loop waits for it.
class TerminationDeferral {
public:
    TerminationDeferral();
    ~TerminationDeferral();
    TerminationDeferral(const TerminationDeferral&) = delete;
    TerminationDeferral& operator=(const TerminationDeferral&) = delete;
};
bool TerminationDeferred();

// Ends the process by the pending signal, after the BeforeSignalEnd work.
[[noreturn]] void EndForTerminationSignal();

// Test seam: as if `signalNumber` had arrived (0 takes it back).
void RequestTerminationForTesting(int signalNumber);

} // namespace platform
