/*
 * Lays the run settings out in a fixed order, command bytes at index 0, 17 and 18 and the sixteen
 * values between them, and words the notice for a count that does not fit.
 */
#include "link/SettingsBlock.h"

#include "link/MachineProtocol.h"

#include <cstddef>

namespace {

uint8_t LowByte(int32_t value) {
    // Higher bits are dropped without a check: 300 goes out as 44, -1 as 255.
    return static_cast<uint8_t>(value & 0xFF);
}

} // namespace

SettingsBlock BuildSettingsBlock(const SettingsBlockValues& values) {
    SettingsBlock block{};
    std::size_t i = 0;
    block[i++] = CMD_SETTINGS_BEGIN;
    block[i++] = LowByte(values.colorStop);
    for (int32_t size : values.unitSize) {
        block[i++] = LowByte(size);
    }
    block[i++] = LowByte(values.tSensor);
    block[i++] = LowByte(values.offsetOn);
    block[i++] = LowByte(values.spareSetting);
    block[i++] = LowByte(values.moveCount);
    // Low byte first, then bits 8 to 15: 70000 goes out as 0x70, 0x11, which reads back as 4464.
    block[i++] = LowByte(values.moveCount >> 8);
    block[i++] = CMD_SETTINGS_END;
    block[i++] = CMD_TRANSFER_START;
    return block;
}

std::string DescribeTruncatedMoveCount(int32_t moveCount) {
    if (moveCount <= SETTINGS_BLOCK_MOVE_COUNT_MAX)
        return "";
    return "the run sends " + std::to_string(moveCount) +
           " move packets, more than the 65535 the settings block can count: the block "
           "carries the low 16 bits of the count, " +
           std::to_string(moveCount & SETTINGS_BLOCK_MOVE_COUNT_MAX) +
           ", as the machine's format has it, and every move is still sent";
}
