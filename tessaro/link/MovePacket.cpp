/*
 * Encodes one move as bytes, with magnitudes and directions kept apart: 16-bit absolute values,
 * low byte first, and sign bits in the flags.
 */
#include "link/MovePacket.h"

#include "link/MachineProtocol.h"

#include <cstdlib>

std::optional<MovePacket> BuildMovePacket(int32_t dx, int32_t dy, int type, int32_t speed,
                                          bool longMove) {
    // Widened first, because the absolute value of INT32_MIN does not fit in 32 bits.
    const int64_t x = std::llabs(static_cast<int64_t>(dx));
    const int64_t y = std::llabs(static_cast<int64_t>(dy));
    if (x > MOVE_MAGNITUDE_MAX || y > MOVE_MAGNITUDE_MAX) {
        return std::nullopt;
    }
    uint8_t flags = 0;
    // Zero leaves the bit clear, as a negative move does.
    if (dx > 0) {
        flags |= MP_X_POSITIVE;
    }
    if (dy > 0) {
        flags |= MP_Y_POSITIVE;
    }
    if (type == MOVE_END) {
        flags |= MP_END;
    } else if (type == MOVE_COLOR_CHANGE) {
        flags |= MP_COLOR_CHANGE;
    }
    if (longMove) {
        flags |= MP_LONG_MOVE;
    }
    const int32_t sentSpeed = speed < MOVE_SPEED_MIN ? MOVE_SPEED_MIN : speed;
    // For dx = -300 the magnitude 300 is 0x012C, sent as 0x2C, 0x01 without MP_X_POSITIVE.
    return MovePacket{CMD_MOVE,
                      static_cast<uint8_t>(x & 0xFF),
                      static_cast<uint8_t>((x >> 8) & 0xFF),
                      static_cast<uint8_t>(y & 0xFF),
                      static_cast<uint8_t>((y >> 8) & 0xFF),
                      flags,
                      static_cast<uint8_t>(sentSpeed & 0xFF)};
}
