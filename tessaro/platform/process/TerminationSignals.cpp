/*
 * Records a termination signal in a flag that the program's loops poll, and later ends the process
 * by that same signal. WatchTerminationSignals installs the handler, TerminationSignal reports the
 * flag, and EndForTerminationSignal runs the registered callback and raises the signal again. Live
 * TerminationDeferral objects are only counted; callers must ask TerminationDeferred themselves.
 */
#include "platform/process/TerminationSignals.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace platform {

namespace {

constexpr int TERMINATION_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
// The status of a process whose signal could not end it.
constexpr int SIGNAL_EXIT_BASE = 128;

volatile std::sig_atomic_t g_pendingSignal = 0;
std::atomic<BeforeSignalEnd> g_beforeEnd{nullptr};
std::atomic<int> g_deferrals{0};
// The handler can load this pointer, and a lock held by the interrupted thread would hang it
// there.
static_assert(std::atomic<BeforeSignalEnd>::is_always_lock_free);

[[noreturn]] void EndBySignal(int signalNumber) {
    if (const BeforeSignalEnd beforeEnd = g_beforeEnd.load())
        beforeEnd();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signalNumber, &fallback, nullptr);
    // Inside the handler the signal is blocked, so without unblocking it the raise would stay
    // pending and _exit would end the process instead, with 143 for SIGTERM (128 + 15).
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
    ::_exit(SIGNAL_EXIT_BASE + signalNumber);
}

extern "C" void NoteTerminationSignal(int signalNumber) {
    // The first signal decides the exit status: SIGINT followed by SIGTERM ends the process by
    // SIGINT.
    if (g_pendingSignal != 0)
        EndBySignal(g_pendingSignal);
    g_pendingSignal = signalNumber;
}

} // namespace

void WatchTerminationSignals(BeforeSignalEnd beforeEnd) {
    // Stored before any handler is installed, so a signal arriving at once already finds the
    // callback.
    g_beforeEnd.store(beforeEnd);
    for (const int signalNumber : TERMINATION_SIGNALS) {
        struct sigaction previous {};
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = NoteTerminationSignal;
        sigemptyset(&action.sa_mask);
        for (const int other : TERMINATION_SIGNALS)
            sigaddset(&action.sa_mask, other);
        // Interrupted calls go on: the loops look at the signal themselves.
        action.sa_flags = SA_RESTART;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

int TerminationSignal() {
    return g_pendingSignal;
}

TerminationDeferral::TerminationDeferral() {
    ++g_deferrals;
}

TerminationDeferral::~TerminationDeferral() {
    --g_deferrals;
}

bool TerminationDeferred() {
    return g_deferrals.load() > 0;
}

void EndForTerminationSignal() {
    EndBySignal(g_pendingSignal != 0 ? g_pendingSignal : SIGTERM);
}

void RequestTerminationForTesting(int signalNumber) {
    g_pendingSignal = signalNumber;
}

} // namespace platform
