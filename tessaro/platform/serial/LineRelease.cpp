/*
 * Keeps the exclusively held descriptors in a fixed table of atomics, which normal code fills and
 * clears and a termination signal empties. The handler releases every tracked line, then raises
 * the same signal again under its default action.
 */
#include "platform/serial/LineRelease.h"

#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace platform {

namespace {

// Lock-free slots, so the signal handler may read them: -1 is free.
std::atomic<int> g_exclusiveLines[LINE_RELEASE_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1};
// A lock inside the atomic could deadlock if the signal interrupted its holder.
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int TERMINATION_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void ReleaseAndEnd(int signalNumber) {
    const int savedErrno = errno;
    ReleaseExclusiveLines();
    errno = savedErrno;
    // SA_RESETHAND restored the default action; the signal is delivered
    // again once this handler returns and ends the process.
    ::raise(signalNumber);
}

} // namespace

void TrackExclusiveLine(int fd) {
    for (std::atomic<int>& slot : g_exclusiveLines) {
        // A failed exchange overwrites `expected` with the slot's value, so it is set afresh for
        // each slot.
        int expected = -1;
        if (slot.compare_exchange_strong(expected, fd))
            return;
    }
}

// Call this before closing the descriptor; otherwise a signal in between could close a number
// already reused for another file.
void ForgetExclusiveLine(int fd) {
    for (std::atomic<int>& slot : g_exclusiveLines) {
        int expected = fd;
        if (slot.compare_exchange_strong(expected, -1))
            return;
    }
}

void ReleaseExclusiveLines() {
    for (std::atomic<int>& slot : g_exclusiveLines) {
        // The exchange hands each descriptor to one caller only, so overlapping releases cannot
        // close it twice.
        const int fd = slot.exchange(-1);
        if (fd >= 0) {
            ::ioctl(fd, TIOCNXCL);
            ::close(fd);
        }
    }
}

void ReleaseLinesOnTermination() {
    for (const int signalNumber : TERMINATION_SIGNALS) {
        struct sigaction previous {};
        if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = ReleaseAndEnd;
        // Blocking all three signals keeps one handler from interrupting another.
        sigemptyset(&action.sa_mask);
        for (const int other : TERMINATION_SIGNALS)
            sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

} // namespace platform
