/*
 * Turns design settings into the fixed header of a compiled design and back, tells such a file
 * from other input, and drives the conversion of a stitch file into one. Full writes and partial
 * rewrites go through the same encoder, so both share one slot layout. IsCompiledDesign looks at
 * the mark alone; CheckCompiledFrame assumes that mark was found and tests the zeros around the
 * slots. No state is kept between calls, and the descriptors stay open and belong to the caller.
 */
#include "design/CompiledDesign.h"

#include "design/MoveRecord.h"

namespace {

constexpr std::uint8_t FRESH_UNIT_SIZES[10] = {1, 1, 2, 2, 3, 4, 1, 2, 3, 4};
constexpr std::uint8_t FRESH_SPARE_SETTING = 2;
constexpr std::uint8_t FRESH_WORK_AREA_Y_INDEX = 2;
constexpr std::uint8_t FRESH_COLOR_STOP = 1;
constexpr std::uint8_t FRESH_OFFSET_ON = 0;
constexpr std::uint8_t FRESH_T_SENSOR = 1;

// Writes the whole four-byte word, so the slot's three upper bytes become zero whatever they held
// before.
void PutSlot(std::uint8_t* bytes, int slot, std::uint8_t value) {
    PutLe32(bytes + 4 * slot, value);
}

std::uint8_t GetSlot(const std::uint8_t* bytes, int slot) {
    return bytes[4 * slot];
}

} // namespace

// These are starting values only; the stitch file contributes nothing but its record count.
DesignHeader FreshDesignHeader(std::int32_t recordCount) {
    DesignHeader header;
    header.marker = COMPILED_MARKER;
    for (int i = 0; i < 10; ++i)
        header.unitSize[i] = FRESH_UNIT_SIZES[i];
    header.spareSetting = FRESH_SPARE_SETTING;
    header.workAreaYIndex = FRESH_WORK_AREA_Y_INDEX;
    header.colorStop = FRESH_COLOR_STOP;
    header.offsetOn = FRESH_OFFSET_ON;
    header.tSensor = FRESH_T_SENSOR;
    header.repeatApplied = 0;
    // The two count slots hold 16 bits together, so a larger count is kept modulo 65536: 70000
    // records are stored as 4464.
    header.recordCount = static_cast<std::uint16_t>(recordCount & 0xFFFF);
    return header;
}

std::array<std::uint8_t, HEADER_SIZE> EncodeDesignHeader(const DesignHeader& header) {
    std::array<std::uint8_t, HEADER_SIZE> bytes{};
    PutSlot(bytes.data(), SLOT_MARKER, header.marker);
    for (int i = 0; i < 10; ++i)
        PutSlot(bytes.data(), SLOT_UNIT_SIZE_FIRST + i, header.unitSize[i]);
    PutSlot(bytes.data(), SLOT_SPARE_SETTING, header.spareSetting);
    PutSlot(bytes.data(), SLOT_WORK_AREA_Y_INDEX, header.workAreaYIndex);
    PutSlot(bytes.data(), SLOT_COLOR_STOP, header.colorStop);
    PutSlot(bytes.data(), SLOT_OFFSET_ON, header.offsetOn);
    PutSlot(bytes.data(), SLOT_T_SENSOR, header.tSensor);
    PutSlot(bytes.data(), SLOT_REPEAT_APPLIED, header.repeatApplied);
    // The count is split over two slots because each carries one byte: 4464 gives 112 here and 17
    // in the next slot, and decoding computes 17 * 256 + 112.
    PutSlot(bytes.data(), SLOT_COUNT_LOW, static_cast<std::uint8_t>(header.recordCount & 0xFF));
    PutSlot(bytes.data(), SLOT_COUNT_HIGH, static_cast<std::uint8_t>(header.recordCount >> 8));
    return bytes;
}

// Performs no range checks: the values are handed on as stored, even a marker other than 100.
DesignHeader DecodeDesignHeader(const std::uint8_t bytes[HEADER_SIZE]) {
    DesignHeader header;
    header.marker = GetSlot(bytes, SLOT_MARKER);
    for (int i = 0; i < 10; ++i)
        header.unitSize[i] = GetSlot(bytes, SLOT_UNIT_SIZE_FIRST + i);
    header.spareSetting = GetSlot(bytes, SLOT_SPARE_SETTING);
    header.workAreaYIndex = GetSlot(bytes, SLOT_WORK_AREA_Y_INDEX);
    header.colorStop = GetSlot(bytes, SLOT_COLOR_STOP);
    header.offsetOn = GetSlot(bytes, SLOT_OFFSET_ON);
    header.tSensor = GetSlot(bytes, SLOT_T_SENSOR);
    header.repeatApplied = GetSlot(bytes, SLOT_REPEAT_APPLIED);
    header.recordCount = static_cast<std::uint16_t>(GetSlot(bytes, SLOT_COUNT_HIGH) * 256 +
                                                    GetSlot(bytes, SLOT_COUNT_LOW));
    return header;
}

// A failed read counts as "not compiled" as well, so the reason for the failure is not passed on.
bool IsCompiledDesign(int fd) {
    std::uint8_t slot0[4];
    return ReadExactAt(fd, HEADER_OFFSET, slot0, sizeof slot0, "header").ok &&
           slot0[0] == COMPILED_MARKER;
}

// The result -1 also covers a file that could not be read in full, so it does not prove by itself
// that a whole header is there.
std::int64_t FirstByteOutsideCompiledFrame(int fd) {
    std::uint8_t bytes[MOVE_LIST_OFFSET];
    if (!ReadExactAt(fd, 0, bytes, sizeof bytes, "512-byte header").ok)
        return -1; // too short: ReadDesignHeader says so in its own words
    // The slots themselves are not looked at: readers ignore their upper
    // bytes, so a header with garbage there is still a compiled design.
    for (std::int64_t i = 0; i < MOVE_LIST_OFFSET; ++i) {
        // True for bytes 256 to 331, which are skipped; any other nonzero byte below 512 ends the
        // search.
        const bool slotByte =
            i >= HEADER_OFFSET && i < HEADER_OFFSET + static_cast<std::int64_t>(HEADER_SIZE);
        if (!slotByte && bytes[i] != 0)
            return i;
    }
    return -1;
}

// Passes the offending offset on in the result, so the message can be traced to a byte in the
// file.
DesignResult CheckCompiledFrame(int fd) {
    const std::int64_t at = FirstByteOutsideCompiledFrame(fd);
    if (at < 0)
        return DesignResult::Ok();
    return DesignResult::Fail(
        "looks like a compiled design only by chance: byte 256 holds 100, the mark of a compiled "
        "design, but a compiled design has zeros where this file has not; it is probably a DST "
        "or DSB stitch file whose header holds 100 at byte 256, which tessaro cannot tell from a "
        "compiled design",
        at);
}

// Reads all 512 bytes although only the slots are decoded, because that proves the move list's
// start is reached. On failure `header` keeps its old contents.
DesignResult ReadDesignHeader(int fd, DesignHeader& header) {
    std::uint8_t bytes[MOVE_LIST_OFFSET];
    DesignResult result = ReadExactAt(fd, 0, bytes, sizeof bytes, "512-byte header");
    if (!result.ok) {
        result.message = "compiled design is shorter than its 512-byte header";
        return result;
    }
    header = DecodeDesignHeader(bytes + HEADER_OFFSET);
    return DesignResult::Ok();
}

DesignResult WriteDesignHeader(int fd, const DesignHeader& header) {
    const auto bytes = EncodeDesignHeader(header);
    return WriteAllAt(fd, HEADER_OFFSET, bytes.data(), bytes.size());
}

// The range check comes first because lastSlot determines how many encoded bytes are written.
DesignResult RewriteSettingsSlots(int fd, const DesignHeader& header, int lastSlot) {
    if (lastSlot < 0 || lastSlot >= HEADER_SLOT_COUNT)
        return DesignResult::Fail("no header slot " + std::to_string(lastSlot));
    const auto bytes = EncodeDesignHeader(header);
    // The slots are written as one run from slot 0: lastSlot 15 writes 64 bytes (256 to 319), and
    // 16 writes 68. The header's later fields are encoded but never reach the file.
    return WriteAllAt(fd, HEADER_OFFSET, bytes.data(), 4 * static_cast<std::size_t>(lastSlot + 1));
}

CompiledConversion WriteCompiledDesign(int stitchFd, BufferedWriter& target,
                                       const StitchDecodeOptions& options) {
    CompiledConversion compiled;
    // The conversion has to run before the header is made, since the record count is known only
    // afterwards.
    const StitchConversion conversion = ConvertStitchFile(stitchFd, target, options);
    compiled.stitch = conversion;
    compiled.result = conversion.result;
    compiled.kind = conversion.kind;
    compiled.recordCount = conversion.recordCount;
    // Kind, count and decoding details are already copied, so a caller can still report them after
    // a failure; the header then keeps its default values.
    if (!compiled.result.ok)
        return compiled;
    compiled.header = FreshDesignHeader(conversion.recordCount);
    const auto bytes = EncodeDesignHeader(compiled.header);
    if (!target.WriteAt(HEADER_OFFSET, bytes.data(), bytes.size()) || !target.Flush())
        compiled.result = target.Error();
    return compiled;
}
