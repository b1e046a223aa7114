// The bytes spoken between the PC and the machine's controller.
#pragma once

#include <cstdint>

// Commands sent by the PC.
inline constexpr uint8_t CMD_STATUS_QUERY = 33;
inline constexpr uint8_t CMD_SETTINGS_BEGIN = 120;
inline constexpr uint8_t CMD_SETTINGS_END = 100;
inline constexpr uint8_t CMD_TRANSFER_START = 130;
inline constexpr uint8_t CMD_MOVE = 233;
inline constexpr uint8_t CMD_GO_HOME = 56;
inline constexpr uint8_t CMD_WORK_END = 140;

// Replies sent by the machine.
inline constexpr uint8_t RPL_READY = 19;
inline constexpr uint8_t RPL_PROGRAM_MISMATCH = 20;
inline constexpr uint8_t RPL_NEXT_MOVE = 27;
inline constexpr uint8_t RPL_STOPPED = 177;
inline constexpr uint8_t RPL_MOVE_DONE = 199;

// Move types given to SendMovePacket.
inline constexpr int MOVE_PLAIN = 0;
inline constexpr int MOVE_COLOR_CHANGE = 1;
inline constexpr int MOVE_END = 3;

// Flag bits of byte 5 of the move packet.
inline constexpr uint8_t MP_X_POSITIVE = 0x80;
inline constexpr uint8_t MP_Y_POSITIVE = 0x40;
inline constexpr uint8_t MP_END = 0x30;
inline constexpr uint8_t MP_COLOR_CHANGE = 0x10;
inline constexpr uint8_t MP_LONG_MOVE = 0x08;

// Move packet: CMD_MOVE, |dx| low, high, |dy| low, high, flags, speed.
inline constexpr int MOVE_PACKET_SIZE = 7;
inline constexpr int32_t MOVE_MAGNITUDE_MAX = 65535;
inline constexpr int MOVE_SPEED_MIN = 54;

// Settings block: CMD_SETTINGS_BEGIN, colour stop, ten unit sizes, T sensor,
// offset, spare, move count low and high, CMD_SETTINGS_END,
// CMD_TRANSFER_START.
inline constexpr int SETTINGS_UNIT_COUNT = 10;
inline constexpr int SETTINGS_BLOCK_SIZE = 19;
// The bytes between CMD_SETTINGS_BEGIN and CMD_SETTINGS_END.
inline constexpr int SETTINGS_VALUE_BYTES = 16;
