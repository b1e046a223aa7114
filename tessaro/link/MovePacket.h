// The 7-byte move packet, built as bytes: no port, no pause.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

using MovePacket = std::array<uint8_t, 7>;

// dx, dy: the move in 0.01 mm; type MOVE_PLAIN, MOVE_COLOR_CHANGE or
// MOVE_END; speed raised to MOVE_SPEED_MIN when below it. Empty when a
// magnitude exceeds MOVE_MAGNITUDE_MAX, which the packet cannot carry.
std::optional<MovePacket> BuildMovePacket(int32_t dx, int32_t dy, int type, int32_t speed,
                                          bool longMove);
