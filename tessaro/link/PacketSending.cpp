/*
 * Sends move packets and the settings block, reporting success only when every byte was accepted.
 * Moves go out in one call, while the settings block is split by pauses into three parts of 1, 17
 * and 1 bytes, and the first short write ends it.
 */
#include "link/PacketSending.h"

#include "link/LinkTiming.h"
#include "link/MachineProtocol.h"
#include "link/MovePacket.h"

#include <thread>

namespace {

bool SendAll(CMachinePort& port, const uint8_t* bytes, int32_t count) {
    return port.SendBytes(bytes, count) == count;
}

} // namespace

bool SendMovePacket(CMachinePort& port, int32_t dx, int32_t dy, int type, int32_t speed,
                    bool longMove) {
    std::optional<MovePacket> packet = BuildMovePacket(dx, dy, type, speed, longMove);
    // A dx of 70000 exceeds 65535, so no packet exists and nothing is sent.
    if (!packet) {
        return false;
    }
    return SendPreparedPacket(port, *packet);
}

bool SendPreparedPacket(CMachinePort& port, const MovePacket& packet) {
    return SendAll(port, packet.data(), static_cast<int32_t>(packet.size()));
}

bool SendSettingsBlock(CMachinePort& port, const SettingsBlockValues& values) {
    const SettingsBlock block = BuildSettingsBlock(values);
    std::this_thread::sleep_for(SETTINGS_BLOCK_PAUSE);
    // Bytes left from earlier exchanges go before the first byte is sent, so later reads cannot
    // mistake them for replies to this block.
    port.Queue().Clear();
    if (port.SendByte(block[0]) != 1) {
        return false;
    }
    std::this_thread::sleep_for(SETTINGS_BLOCK_PAUSE);
    // The sixteen value bytes and CMD_SETTINGS_END, with no pause between.
    if (!SendAll(port, block.data() + 1, SETTINGS_VALUE_BYTES + 1)) {
        return false;
    }
    std::this_thread::sleep_for(SETTINGS_BLOCK_PAUSE);
    if (port.SendByte(block[SETTINGS_BLOCK_SIZE - 1]) != 1) {
        return false;
    }
    std::this_thread::sleep_for(SETTINGS_BLOCK_PAUSE);
    return true;
}
