/*
 * Keeps exclusively held descriptors in a fixed table whose slots are claimed, freed and emptied
 * by single atomic steps, so the release on a signal needs no lock.
 */
#include "platform/serial/LineRelease.h"

#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace platform {

namespace {

// Lock-free slots, so the signal handler may read them: -1 is free.
std::atomic<int> g_exclusiveLines[LINE_RELEASE_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1};
static_assert(std::atomic<int>::is_always_lock_free);

} // namespace

void TrackExclusiveLine(int fd) {
    for (std::atomic<int>& slot : g_exclusiveLines) {
        int expected = -1;
        // Fails on a taken slot and tries the next; with all eight taken, fd stays untracked.
        if (slot.compare_exchange_strong(expected, fd))
            return;
    }
}

void ForgetExclusiveLine(int fd) {
    for (std::atomic<int>& slot : g_exclusiveLines) {
        int expected = fd;
        if (slot.compare_exchange_strong(expected, -1))
            return;
    }
}

void ReleaseExclusiveLines() {
    for (std::atomic<int>& slot : g_exclusiveLines) {
        // Emptying the slot first means a repeated call cannot close the descriptor twice.
        const int fd = slot.exchange(-1);
        if (fd >= 0) {
            ::ioctl(fd, TIOCNXCL);
            ::close(fd);
        }
    }
}

} // namespace platform
