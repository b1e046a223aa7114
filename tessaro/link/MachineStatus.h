// The status query: the one exchange in which the PC asks the machine how it
// is and takes its single reply byte from the receive queue.
#pragma once

#include "link/LinkTiming.h"
#include "link/MachinePort.h"

#include <chrono>
#include <cstdint>

// Clears the receive queue, sends CMD_STATUS_QUERY, pauses, and takes at most
// one byte: the reply, or 0 when none had come.
uint8_t QueryMachineStatus(CMachinePort& port,
                           std::chrono::milliseconds pause = STATUS_PAUSE_BEFORE_RUN);
