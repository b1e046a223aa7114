#include "SettingsBlock.h"

#include "LinkTiming.h"
#include "MachineProtocol.h"

#include <thread>

namespace {

uint8_t LowByte(int32_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

} // namespace

SettingsBlock BuildSettingsBlock(const SettingsBlockValues& values) {
    SettingsBlock block{};
    size_t i = 0;
    block[i++] = CMD_SETTINGS_BEGIN;
    block[i++] = LowByte(values.colorStop);
    for (int32_t size : values.unitSize) {
        block[i++] = LowByte(size);
    }
    block[i++] = LowByte(values.tSensor);
    block[i++] = LowByte(values.offsetOn);
    block[i++] = LowByte(values.spareSetting);
    block[i++] = LowByte(values.moveCount);
    block[i++] = LowByte(values.moveCount >> 8);
    block[i++] = CMD_SETTINGS_END;
    block[i++] = CMD_TRANSFER_START;
    return block;
}

void SendSettingsBlock(CMachinePort& port, const SettingsBlockValues& values) {
    const SettingsBlock block = BuildSettingsBlock(values);
    std::this_thread::sleep_for(SETTINGS_BLOCK_PAUSE);
    port.Queue().Clear();
    port.SendByte(block[0]);
    std::this_thread::sleep_for(SETTINGS_BLOCK_PAUSE);
    for (int i = 1; i <= SETTINGS_VALUE_BYTES; ++i) {
        port.SendByte(block[i]);
    }
    port.SendByte(block[SETTINGS_BLOCK_SIZE - 2]);
    std::this_thread::sleep_for(SETTINGS_BLOCK_PAUSE);
    port.SendByte(block[SETTINGS_BLOCK_SIZE - 1]);
    std::this_thread::sleep_for(SETTINGS_BLOCK_PAUSE);
}
