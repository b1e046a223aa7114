// Waiting for the machine's replies: the status query and the ready wait of
// a run.
#pragma once

#include "link/LinkTiming.h"
#include "link/MachinePort.h"

#include <chrono>
#include <cstdint>
#include <functional>

// Clears the receive queue, sends CMD_STATUS_QUERY, pauses, and takes at most
// one byte: the reply, or 0 when none had come.
uint8_t QueryMachineStatus(CMachinePort& port,
                           std::chrono::milliseconds pause = STATUS_PAUSE_BEFORE_RUN);

enum class ReadyWaitResult {
    Ready,        // RPL_NEXT_MOVE taken; send the next packet at once
    Abandoned,    // the caller's predicate asked to give up
    Disconnected, // the port is closed or the line hung up
};

// The ready wait of a run: sets `reply` to 0, then takes bytes from the queue
// as fast as they come, dropping all but RPL_NEXT_MOVE. While none is there
// it asks `giveUp` every READY_WAIT_CHECK_INTERVAL and watches the port; an
// empty `giveUp` never gives up. After READY_WAIT_SPIN_LIMIT without a byte
// it sleeps between looks instead of spinning.
ReadyWaitResult WaitForReadyByte(CMachinePort& port, uint8_t& reply,
                                 const std::function<bool()>& giveUp = {});
