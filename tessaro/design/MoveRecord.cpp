#include "design/MoveRecord.h"

namespace {

// Computed in 64 bits: |INT32_MIN| does not fit 32 bits and wraps back to
// itself instead of being undefined.
std::int32_t DecodeAxis(std::int32_t stored, std::uint8_t flags, std::uint8_t negBit,
                        std::uint8_t posBit) {
    std::int64_t value = stored;
    if (flags & negBit)
        value = value < 0 ? -value : value;
    if (flags & posBit)
        value = -value;
    return static_cast<std::int32_t>(value);
}

} // namespace

MoveDelta DecodeMoveRecord(const MoveRecord& record) {
    const std::uint8_t flags = record.FlagByte();
    return MoveDelta{DecodeAxis(record.x, flags, REC_X_NEG, REC_X_POS),
                     DecodeAxis(record.y, flags, REC_Y_NEG, REC_Y_POS)};
}

std::uint8_t SignedRecordFlags(std::int32_t x, std::int32_t y, std::uint8_t eventFlag) {
    return static_cast<std::uint8_t>(eventFlag | (x < 0 ? REC_X_NEG : REC_X_POS) |
                                     (y < 0 ? REC_Y_NEG : REC_Y_POS));
}
