// Sending the move packet and the settings block over the machine port.
// Bytes that go out without a pause between them go in one write (SendBytes).
// Every byte's result counts: a port that hangs up or stops taking bytes in
// the middle of a packet or block makes the whole send fail.
#pragma once

#include "link/MachinePort.h"
#include "link/MovePacket.h"
#include "link/SettingsBlock.h"

#include <cstdint>

// Sends the packet's seven bytes in one write; no pause, no reply wait.
// False when the move cannot be carried (nothing is sent then) or when the
// port did not take every byte.
bool SendMovePacket(CMachinePort& port, int32_t dx, int32_t dy, int type, int32_t speed,
                    bool longMove);

// Sends a packet built before (BuildMovePacket) in one write. False when the
// port did not take every byte.
bool SendPreparedPacket(CMachinePort& port, const MovePacket& packet);

// Pause, clear the receive queue, send CMD_SETTINGS_BEGIN, pause, the sixteen
// value bytes and CMD_SETTINGS_END in one write, pause, CMD_TRANSFER_START,
// pause. False as soon as a byte was not taken by the port.
bool SendSettingsBlock(CMachinePort& port, const SettingsBlockValues& values);
