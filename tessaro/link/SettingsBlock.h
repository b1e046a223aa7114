// The settings block that opens a run, built as bytes: no port, no pause.
#pragma once

#include <array>
#include <cstdint>
#include <string>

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

// The block counts the move packets in 16 bits: a longer run is told the
// low 16 bits of its count, as the machine's format has it.
inline constexpr int32_t SETTINGS_BLOCK_MOVE_COUNT_MAX = 0xFFFF;

// For a run of more than 65,535 move packets, one sentence (no capital, no
// full stop) saying what the block carries instead; empty otherwise.
std::string DescribeTruncatedMoveCount(int32_t moveCount);
