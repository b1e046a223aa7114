// The 12-byte move record of a compiled design: x, y and a flags word, each a
// little-endian 32-bit word; only the low byte of the flags word counts.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::uint8_t REC_COLOR_CHANGE = 0x01;
inline constexpr std::uint8_t REC_END = 0x04;
inline constexpr std::uint8_t REC_Y_POS = 0x10;
inline constexpr std::uint8_t REC_Y_NEG = 0x20;
inline constexpr std::uint8_t REC_X_POS = 0x40;
inline constexpr std::uint8_t REC_X_NEG = 0x80;

inline constexpr std::size_t MOVE_RECORD_SIZE = 12;

struct MoveRecord {
    std::int32_t x = 0;      // stored X, 0.01 mm
    std::int32_t y = 0;      // stored Y, 0.01 mm
    std::uint32_t flags = 0; // as stored; use FlagByte() for tests

    std::uint8_t FlagByte() const { return static_cast<std::uint8_t>(flags & 0xFF); }
    bool IsColourChange() const { return (FlagByte() & REC_COLOR_CHANGE) != 0; }
    bool IsEnd() const { return (FlagByte() & REC_END) != 0; }
};

// Design displacement of a record, in 0.01 mm.
struct MoveDelta {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
};

// Undoes the sign reversal of converted records; records without sign bits
// keep x and y as they stand.
MoveDelta DecodeMoveRecord(const MoveRecord& record);

// Flags low byte for a converted record storing (x, y) with an event flag.
std::uint8_t SignedRecordFlags(std::int32_t x, std::int32_t y, std::uint8_t eventFlag);

// Little-endian words of the file formats.
inline void PutLe32(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
    out[2] = static_cast<std::uint8_t>(value >> 16);
    out[3] = static_cast<std::uint8_t>(value >> 24);
}
inline std::uint32_t GetLe32(const std::uint8_t* in) {
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

inline void EncodeMoveRecord(const MoveRecord& record, std::uint8_t out[MOVE_RECORD_SIZE]) {
    PutLe32(out, static_cast<std::uint32_t>(record.x));
    PutLe32(out + 4, static_cast<std::uint32_t>(record.y));
    PutLe32(out + 8, record.flags);
}

inline MoveRecord ParseMoveRecord(const std::uint8_t in[MOVE_RECORD_SIZE]) {
    MoveRecord record;
    record.x = static_cast<std::int32_t>(GetLe32(in));
    record.y = static_cast<std::int32_t>(GetLe32(in + 4));
    record.flags = GetLe32(in + 8);
    return record;
}
