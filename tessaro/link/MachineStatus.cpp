/*
 * Makes one query and reply exchange; clearing the queue before sending keeps an older byte from
 * passing as the answer.
 */
#include "link/MachineStatus.h"

#include "link/MachineProtocol.h"

#include <thread>

uint8_t QueryMachineStatus(CMachinePort& port, std::chrono::milliseconds pause) {
    port.Queue().Clear();
    uint8_t reply = 0;
    port.SendByte(CMD_STATUS_QUERY);
    std::this_thread::sleep_for(pause);
    port.Queue().Pop(reply);
    return reply;
}
