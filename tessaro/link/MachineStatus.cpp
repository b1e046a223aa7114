/*
 * Reads the machine's answers from the receive queue on the calling thread. The status query sends
 * one byte and looks once after a pause, while the ready wait polls until the wanted byte, a lost
 * port or the caller ends it. Both take from the queue, so no other consumer may run meanwhile.
 */
#include "link/MachineStatus.h"

#include "link/MachineProtocol.h"

#include <thread>

namespace {

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

uint8_t QueryMachineStatus(CMachinePort& port, std::chrono::milliseconds pause) {
    // Drops earlier bytes, which would otherwise be taken for the reply.
    port.Queue().Clear();
    uint8_t reply = 0;
    port.SendByte(CMD_STATUS_QUERY);
    std::this_thread::sleep_for(pause);
    port.Queue().Pop(reply);
    return reply;
}

ReadyWaitResult WaitForReadyByte(CMachinePort& port, uint8_t& reply,
                                 const std::function<bool()>& giveUp) {
    reply = 0;
    RxQueue& queue = port.Queue();
    const auto started = std::chrono::steady_clock::now();
    auto nextCheck = started + READY_WAIT_CHECK_INTERVAL;
    bool idle = false;
    for (;;) {
        // Queued bytes come before the connection test, so a ready byte received just before a
        // hang-up still counts.
        if (queue.Pop(reply)) {
            if (reply == RPL_NEXT_MOVE) {
                return ReadyWaitResult::Ready;
            }
            continue;
        }
        if (!port.IsConnected()) {
            // A byte may have landed between the pop and the test.
            if (queue.Count() == 0) {
                return ReadyWaitResult::Disconnected;
            }
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        // Limits calls to giveUp, which may cost far more than a look at the queue.
        if (now >= nextCheck) {
            if (giveUp && giveUp()) {
                return ReadyWaitResult::Abandoned;
            }
            nextCheck = now + READY_WAIT_CHECK_INTERVAL;
            // A machine silent this long is busy with something slow (a
            // tape change): keep looking, but without holding a core.
            idle = now - started >= READY_WAIT_SPIN_LIMIT;
        }
        if (idle)
            std::this_thread::sleep_for(READY_WAIT_IDLE_POLL);
        else
            CpuRelax();
    }
}
