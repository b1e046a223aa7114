// The compiled design file: zero bytes 0..255, the header block of 19 slots
// at 256..331 (each a 4-byte word whose low byte holds the value), zero bytes
// up to 511, and the move list from 512 up to its first REC_END record.
#pragma once

#include "design/DesignFileIO.h"
#include "design/DesignResult.h"
#include "design/StitchFile.h"

#include <array>
#include <cstdint>

inline constexpr std::uint8_t COMPILED_MARKER = 100;
inline constexpr std::int64_t HEADER_OFFSET = 256;
inline constexpr int HEADER_SLOT_COUNT = 19;
inline constexpr std::size_t HEADER_SIZE = 4 * HEADER_SLOT_COUNT;
inline constexpr std::int64_t MOVE_LIST_OFFSET = 512;

// Slot numbers.
inline constexpr int SLOT_MARKER = 0;
inline constexpr int SLOT_UNIT_SIZE_FIRST = 1; // unit k in slot k, k = 1..10
inline constexpr int SLOT_SPARE_SETTING = 11;
inline constexpr int SLOT_WORK_AREA_Y_INDEX = 12;
inline constexpr int SLOT_COLOR_STOP = 13;
inline constexpr int SLOT_OFFSET_ON = 14;
inline constexpr int SLOT_T_SENSOR = 15;
inline constexpr int SLOT_REPEAT_APPLIED = 16;
inline constexpr int SLOT_COUNT_LOW = 17;
inline constexpr int SLOT_COUNT_HIGH = 18;

// The values of the header as read (low byte of each slot).
struct DesignHeader {
    std::uint8_t marker = COMPILED_MARKER;
    std::array<std::uint8_t, 10> unitSize{}; // unit k at [k - 1]
    std::uint8_t spareSetting = 0;
    std::uint8_t workAreaYIndex = 0;
    std::uint8_t colorStop = 0;
    std::uint8_t offsetOn = 0;
    std::uint8_t tSensor = 0;
    std::uint8_t repeatApplied = 0;
    std::uint16_t recordCount = 0; // slot 18 * 256 + slot 17
};

// The header a design gets right after its conversion.
DesignHeader FreshDesignHeader(std::int32_t recordCount);

std::array<std::uint8_t, HEADER_SIZE> EncodeDesignHeader(const DesignHeader& header);
DesignHeader DecodeDesignHeader(const std::uint8_t bytes[HEADER_SIZE]);

// Compiled when slot 0's low byte is 100. A file too short to hold slot 0 is not.
bool IsCompiledDesign(int fd);

// Byte 256 holds 100 in a stitch file too when its header happens to have
// that byte there. A file the system wrote has zeros in bytes 0..255 and
// 332..511 (the slots' upper bytes are ignored, as readers ignore them); the
// offset of the first byte that breaks this, or -1 when the file has the
// frame of a compiled design.
std::int64_t FirstByteOutsideCompiledFrame(int fd);

// Refuses, with words that say so, a file that IsCompiledDesign takes for a
// compiled design although its frame shows it is not one.
DesignResult CheckCompiledFrame(int fd);

// Reads slots 0..18. Refuses a file shorter than the 512 bytes before its move list.
DesignResult ReadDesignHeader(int fd, DesignHeader& header);

// Writes slots 0..18.
DesignResult WriteDesignHeader(int fd, const DesignHeader& header);

// Rewrites slots 0..lastSlot from `header`; the other slots keep their bytes.
// "Machine setting" rewrites up to the T-Sensor slot and leaves the repeat
// flag alone; closing the design rewrites the repeat flag too. The record
// count in slots 17 and 18 is never rewritten by either.
inline constexpr int REWRITE_LAST_SLOT_MACHINE_SETTING = SLOT_T_SENSOR;
inline constexpr int REWRITE_LAST_SLOT_CLOSE = SLOT_REPEAT_APPLIED;
DesignResult RewriteSettingsSlots(int fd, const DesignHeader& header, int lastSlot);

struct CompiledConversion {
    DesignResult result;
    StitchKind kind = StitchKind::DST;
    std::int32_t recordCount = 0;
    DesignHeader header;
    // The decoding as it went: why this kind, and what an unterminated file holds.
    StitchConversion stitch;
};

// Converts the stitch file into the empty working file behind `target` and
// writes the fresh header: the whole compiled design.
CompiledConversion WriteCompiledDesign(int stitchFd, BufferedWriter& target,
                                       const StitchDecodeOptions& options = {});
