/*
 * Sends packets and the settings block through SendByte, stopping at the first byte the port
 * refuses. Bytes already sent are not taken back, so a false result can leave the machine with
 * part of a message.
 */
#include "link/PacketSending.h"

#include "link/LinkTiming.h"
#include "link/MachineProtocol.h"
#include "link/MovePacket.h"

#include <thread>

bool SendMovePacket(CMachinePort& port, int32_t dx, int32_t dy, int type, int32_t speed,
                    bool longMove) {
    std::optional<MovePacket> packet = BuildMovePacket(dx, dy, type, speed, longMove);
    if (!packet) {
        return false;
    }
    return SendPreparedPacket(port, *packet);
}

bool SendPreparedPacket(CMachinePort& port, const MovePacket& packet) {
    for (uint8_t b : packet) {
        if (port.SendByte(b) != 1) {
            return false;
        }
    }
    return true;
}

bool SendSettingsBlock(CMachinePort& port, const SettingsBlockValues& values) {
    const SettingsBlock block = BuildSettingsBlock(values);
    std::this_thread::sleep_for(SETTINGS_BLOCK_PAUSE);
    // Discards older replies, so what the queue holds afterwards arrived after this point.
    port.Queue().Clear();
    if (port.SendByte(block[0]) != 1) {
        return false;
    }
    std::this_thread::sleep_for(SETTINGS_BLOCK_PAUSE);
    // Indexes 1 to 16 are the values; with a block of 19, the two closing commands sit at 17 and
    // 18.
    for (int i = 1; i <= SETTINGS_VALUE_BYTES; ++i) {
        if (port.SendByte(block[i]) != 1) {
            return false;
        }
    }
    if (port.SendByte(block[SETTINGS_BLOCK_SIZE - 2]) != 1) {
        return false;
    }
    std::this_thread::sleep_for(SETTINGS_BLOCK_PAUSE);
    if (port.SendByte(block[SETTINGS_BLOCK_SIZE - 1]) != 1) {
        return false;
    }
    std::this_thread::sleep_for(SETTINGS_BLOCK_PAUSE);
    return true;
}
