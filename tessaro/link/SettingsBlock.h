// The settings block that opens a run: building it (pure) and sending it
// with its pauses.
#pragma once

#include "MachinePort.h"

#include <array>
#include <cstdint>

using SettingsBlock = std::array<uint8_t, 19>;

// The run settings the block carries; only the low byte of each goes out.
struct SettingsBlockValues {
    int32_t colorStop = 0;
    std::array<int32_t, 10> unitSize{};
    int32_t tSensor = 0;
    int32_t offsetOn = 0;
    int32_t spareSetting = 0;
    // Number of move packets the run sends.
    int32_t moveCount = 0;
};

SettingsBlock BuildSettingsBlock(const SettingsBlockValues& values);

// Pause, clear the receive queue, send CMD_SETTINGS_BEGIN, pause, the sixteen
// value bytes, CMD_SETTINGS_END, pause, CMD_TRANSFER_START, pause.
void SendSettingsBlock(CMachinePort& port, const SettingsBlockValues& values);

// The values of the process-wide run settings, with the run's move count.
SettingsBlockValues SettingsBlockFromRunSettings(int32_t moveCount);
