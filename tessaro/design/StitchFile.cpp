/*
 * Turns a DST or DSB stitch file into a compiled design: a zeroed header, then one move record per
 * sequin drop, colour change and end code. ConvertStitchFile settles the kind, DecodeAs walks the
 * 3-byte stitch records, and MoveListEncoder sums their displacements until an event writes the
 * sum out as one record. StitchOffsetOfRecord walks the stitch file again to find the stitch
 * record behind a compiled one, so it has to count events exactly as DecodeAs does. The Describe
 * functions word the outcome for the operator.
 */
#include "design/StitchFile.h"

#include "design/MoveRecord.h"

#include <array>
#include <limits>
#include <vector>

namespace {

// A displacement in 0.01 mm. 16 bits are ample: the largest sum one byte can give on an axis is
// 810.
struct Step {
    std::int16_t dx;
    std::int16_t dy;
};

// DST ternary weights (0.1 mm) times 10, per byte and bit.
constexpr Step DST_BIT_STEPS[3][8] = {
    {{10, 0}, {-10, 0}, {90, 0}, {-90, 0}, {0, -90}, {0, 90}, {0, -10}, {0, 10}},
    {{30, 0}, {-30, 0}, {270, 0}, {-270, 0}, {0, -270}, {0, 270}, {0, -30}, {0, 30}},
    {{0, 0}, {0, 0}, {810, 0}, {-810, 0}, {0, -810}, {0, 810}, {0, 0}, {0, 0}},
};

using ByteSteps = std::array<Step, 256>;

// Sums the steps of the set bits for all 256 values of one byte, so that decoding a record takes
// three lookups instead of 24 bit tests. For position 0, value 0x05 sets bits 0 and 2 and gives dx
// = 10 + 90 = 100, or 1 mm; value 0x03 sets two opposite bits and gives 0.
constexpr ByteSteps BuildByteSteps(int position) {
    ByteSteps table{};
    for (int value = 0; value < 256; ++value) {
        int dx = 0;
        int dy = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (value & (1 << bit)) {
                dx += DST_BIT_STEPS[position][bit].dx;
                dy += DST_BIT_STEPS[position][bit].dy;
            }
        }
        table[value] = Step{static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy)};
    }
    return table;
}

// Built at compile time. Together the three bytes reach 100 + 300 + 810 = 1210 on an axis, which
// is 12.1 mm.
constexpr ByteSteps DST_BYTE_STEPS[3] = {BuildByteSteps(0), BuildByteSteps(1), BuildByteSteps(2)};

// Classification of the third DST byte, tested in this order.
constexpr std::uint8_t DST_SEQUIN_MODE_TOGGLE = 0x43;
constexpr std::uint8_t DST_END_MASK = 0xF3;
constexpr std::uint8_t DST_COLOR_MASK = 0xC3;
constexpr std::uint8_t DST_SEQUIN_MASK = 0x83;

// Control byte of a DSB record.
constexpr std::uint8_t DSB_Y_NEGATIVE = 0x40;
constexpr std::uint8_t DSB_X_NEGATIVE = 0x20;
constexpr std::uint8_t DSB_END = 0xF8;
constexpr std::uint8_t DSB_MAGNITUDE_MASK = 0x7F;

// None marks a record that just adds to the displacement; the other three close a compiled record.
enum class StitchEvent { None, SequinDrop, ColorChange, End };

// The order matters because the masks nest: 0xF3 contains the bits of 0xC3, which contains those
// of 0x83, so an end code would pass the later tests too. The remaining bits are displacement and
// are ignored here: 0x87 is a drop that also moves 8.1 mm in X. Outside sequin mode the drop bits
// mean no event, and the record's move joins the travel to the next one.
StitchEvent ClassifyDstRecord(std::uint8_t b3, bool sequinMode) {
    if ((b3 & DST_END_MASK) == DST_END_MASK)
        return StitchEvent::End;
    if ((b3 & DST_COLOR_MASK) == DST_COLOR_MASK)
        return StitchEvent::ColorChange;
    if ((b3 & DST_SEQUIN_MASK) == DST_SEQUIN_MASK && sequinMode)
        return StitchEvent::SequinDrop;
    return StitchEvent::None;
}

// The end code is compared whole and first, since 0xF8 & 0x8F is 0x88 and would read as a colour
// change. The other masks leave out the sign bits 0x40 and 0x20, so 0x82 and 0xE2 are both drops.
// Colour changes come before drops because a value such as 0x8A holds the drop bits as well.
StitchEvent ClassifyDsbRecord(std::uint8_t c) {
    if (c == DSB_END)
        return StitchEvent::End;
    if ((c & 0x8F) >= 0x88 || (c & 0x86) == 0x86 || (c & 0x87) == 0x87)
        return StitchEvent::ColorChange;
    if ((c & 0x82) == 0x82)
        return StitchEvent::SequinDrop;
    return StitchEvent::None;
}

// Builds the records in a block of its own and hands whole blocks to the
// writer, so each record costs a few stores.
class MoveListEncoder {
public:
    explicit MoveListEncoder(BufferedWriter& target)
        : m_target(target), m_block(RECORDS_PER_BLOCK * MOVE_RECORD_SIZE) {}

    // Writes the record of an event at `offset` (of the stitch record) with
    // the displacement summed since the last one. False when it cannot.
    bool Emit(StitchEvent event, std::int64_t offset, DesignResult& result) {
        // The first event's record stays all zero and the displacement before it is discarded, so
        // positions count from that event.
        MoveRecord record;
        if (m_firstWritten) {
            // Stored reversed, with sign bits that let DecodeMoveRecord undo it. A sum of 250 is
            // stored as -250 with REC_X_NEG and decodes to 250; a sum of -250 is stored as 250
            // with REC_X_POS and decodes to -250.
            const std::int64_t x = -m_accX;
            const std::int64_t y = -m_accY;
            if (!FitsInt32(x) || !FitsInt32(y)) {
                result = DesignResult::Fail(
                    "stitch file moves too far between two events for a design", offset);
                return false;
            }
            const std::uint8_t eventFlag = event == StitchEvent::End           ? REC_END
                                           : event == StitchEvent::ColorChange ? REC_COLOR_CHANGE
                                                                               : 0;
            record.x = static_cast<std::int32_t>(x);
            record.y = static_cast<std::int32_t>(y);
            record.flags = SignedRecordFlags(record.x, record.y, eventFlag);
        }
        m_firstWritten = true;
        m_accX = 0;
        m_accY = 0;
        // A full block is written when the next record needs room, so the last block, full or not,
        // waits for the FlushBlock call in DecodeAs.
        if (m_used == RECORDS_PER_BLOCK && !FlushBlock(result))
            return false;
        EncodeMoveRecord(record, m_block.data() + m_used * MOVE_RECORD_SIZE);
        ++m_used;
        ++m_recordCount;
        return true;
    }

    // Hands the block to the writer without flushing the writer itself. An empty block succeeds
    // and writes nothing.
    bool FlushBlock(DesignResult& result) {
        if (m_used > 0 && !m_target.Write(m_block.data(), m_used * MOVE_RECORD_SIZE)) {
            result = m_target.Error();
            return false;
        }
        m_used = 0;
        return true;
    }

    // No range check here; Emit checks the sum once an event closes it.
    void Add(std::int32_t dx, std::int32_t dy) {
        m_accX += dx;
        m_accY += dy;
    }
    bool FirstWritten() const { return m_firstWritten; }
    std::int32_t RecordCount() const { return m_recordCount; }

private:
    // Rounded down to whole records, so a record does not straddle two blocks.
    static constexpr std::size_t RECORDS_PER_BLOCK = DESIGN_IO_BLOCK / MOVE_RECORD_SIZE;

    static bool FitsInt32(std::int64_t v) {
        return v >= std::numeric_limits<std::int32_t>::min() &&
               v <= std::numeric_limits<std::int32_t>::max();
    }

    BufferedWriter& m_target;
    std::vector<std::uint8_t> m_block;
    std::size_t m_used = 0;
    // 64-bit sums: a long run of jumps cannot overflow before it is checked.
    std::int64_t m_accX = 0;
    std::int64_t m_accY = 0;
    bool m_firstWritten = false;
    std::int32_t m_recordCount = 0;
};

std::string NotASequinDesign(const UnterminatedEnd& found) {
    return "not a sequin design: it holds no sequin drops and ends without an end code after " +
           std::to_string(found.stitchRecords) +
           (found.stitchRecords == 1 ? " stitch record" : " stitch records") +
           "; it may be another kind of file under a stitch file's name";
}

// Called, when set, for each whole stitch record with its index from 0, after its move is summed
// and before its event is handled. A second pass as DSB counts from 0 again.
void (*g_recordHook)(std::int64_t) = nullptr;

// One decoding pass as one kind; the caller has checked there is a record.
StitchConversion DecodeAs(StitchKind kind, int sourceFd, BufferedWriter& target,
                          bool acceptUnterminated) {
    StitchConversion conversion;
    conversion.kind = kind;
    BufferedReader source(sourceFd, STITCH_DATA_OFFSET);
    // Fills the space in front of the move list, so the first record lands right behind the
    // header.
    const std::uint8_t zeros[STITCH_DATA_OFFSET] = {};
    if (!target.Write(zeros, sizeof zeros)) {
        conversion.result = target.Error();
        return conversion;
    }

    MoveListEncoder encoder(target);
    bool sequinMode = false;
    const bool isDsb = kind == StitchKind::DSB;
    // A multiple of the record size, so a full chunk ends on a record boundary.
    constexpr std::size_t CHUNK = DESIGN_IO_BLOCK - DESIGN_IO_BLOCK % STITCH_RECORD_SIZE;
    UnterminatedEnd& found = conversion.unterminated;
    const std::uint8_t* data = nullptr;

    // Closes the design with its end record. At least one event must have come before: the encoder
    // leaves its first record all zero, so an end record in that place would carry no end flag.
    // The last block then goes to the writer and the writer is flushed; the conversion succeeds if
    // both do.
    const auto finish = [&](StitchEvent event, std::int64_t offset) {
        if (!encoder.FirstWritten()) {
            conversion.result = DesignResult::Fail(
                found.found ? "the design holds no sequin drops: its data ends before any event"
                            : "the design holds no sequin drops: its first event is the end code",
                offset);
            return;
        }
        if (!encoder.Emit(event, offset, conversion.result))
            return;
        conversion.recordCount = encoder.RecordCount();
        if (encoder.FlushBlock(conversion.result) && !target.Flush())
            conversion.result = target.Error();
    };

    for (;;) {
        const std::size_t available = source.Peek(CHUNK, data);
        const std::size_t records = available / STITCH_RECORD_SIZE;
        if (records == 0) {
            // A read error also leaves no records, so it is ruled out before the file is taken to
            // have ended.
            if (!source.Error().ok) {
                conversion.result = source.Error();
                return conversion;
            }
            found.found = true;
            found.trailingBytes = static_cast<std::int64_t>(available);
            // Counts the stray bytes too: ten records and 2 bytes after the 512-byte header give
            // 512 + 30 + 2 = 544.
            const std::int64_t endOffset = source.Offset() + found.trailingBytes;
            // Without a drop the file is refused even when a missing end code is acceptable, as
            // little then suggests that it is a stitch file.
            if (found.sequinDrops == 0) {
                conversion.result = DesignResult::Fail(NotASequinDesign(found), endOffset);
                return conversion;
            }
            // endCodeMissing sets this refusal apart from the others: the file held sequin drops
            // and lacked just its end code.
            if (!acceptUnterminated) {
                conversion.endCodeMissing = true;
                conversion.result =
                    DesignResult::Fail("stitch file ends without an end code", endOffset);
                return conversion;
            }
            // As if the end code followed the last whole record.
            finish(StitchEvent::End, found.lastRecordOffset);
            return conversion;
        }
        const std::int64_t chunkOffset = source.Offset();
        for (std::size_t i = 0; i < records; ++i) {
            const std::uint8_t* r = data + i * STITCH_RECORD_SIZE;
            StitchEvent event;
            if (isDsb) {
                // Byte 1 is Y and byte 2 is X, each a magnitude in 0.1 mm whose sign sits in the
                // control byte. The record A2 05 0C gives dy = 50 and dx = -120, since 0xA2 has
                // the X sign bit set, and it is a sequin drop.
                const std::int32_t dy = (r[1] & DSB_MAGNITUDE_MASK) * 10;
                const std::int32_t dx = (r[2] & DSB_MAGNITUDE_MASK) * 10;
                encoder.Add(r[0] & DSB_X_NEGATIVE ? -dx : dx, r[0] & DSB_Y_NEGATIVE ? -dy : dy);
                event = ClassifyDsbRecord(r[0]);
            } else {
                const Step& s1 = DST_BYTE_STEPS[0][r[0]];
                const Step& s2 = DST_BYTE_STEPS[1][r[1]];
                const Step& s3 = DST_BYTE_STEPS[2][r[2]];
                encoder.Add(s1.dx + s2.dx + s3.dx, s1.dy + s2.dy + s3.dy);
                // Just the exact value toggles. The toggle record is no event itself, as it lacks
                // the 0x80 bit of all three masks, but its move has already been added.
                if (r[2] == DST_SEQUIN_MODE_TOGGLE)
                    sequinMode = !sequinMode;
                event = ClassifyDstRecord(r[2], sequinMode);
            }
            const std::int64_t offset =
                chunkOffset + static_cast<std::int64_t>(i * STITCH_RECORD_SIZE);
            // Counted before the event is looked at, so the end code is included.
            ++found.stitchRecords;
            found.lastRecordOffset = offset;
            if (g_recordHook != nullptr)
                g_recordHook(found.stitchRecords - 1);
            // The move stays in the encoder's sum until the next event.
            if (event == StitchEvent::None)
                continue;
            if (event == StitchEvent::SequinDrop)
                ++found.sequinDrops;
            else if (event == StitchEvent::ColorChange)
                ++found.colourChanges;
            if (event == StitchEvent::End) {
                finish(event, offset);
                return conversion;
            }
            if (!encoder.Emit(event, offset, conversion.result))
                return conversion;
        }
        // Skips whole records; one or two bytes left over stay in the reader and begin the next
        // chunk.
        source.Skip(records * STITCH_RECORD_SIZE);
    }
}

// Ignores case for ASCII letters, whatever the locale: "STAR.DSB" and "star.dsb" both match.
bool EndsInDsb(const std::string& name) {
    if (name.size() < 4)
        return false;
    std::string ending = name.substr(name.size() - 4);
    for (char& c : ending)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ending == ".dsb";
}

} // namespace

const char* StitchKindName(StitchKind kind) {
    return kind == StitchKind::DSB ? "DSB" : "DST";
}

// A kind byte at the start of the stitch data settles on DSB at once. Otherwise the file is read
// as DST, and a name ending in .dsb gives it a second chance as DSB if that reading fails. When
// both fail, the result holds the DSB failure and dstFailure the DST one.
StitchConversion ConvertStitchFile(int sourceFd, BufferedWriter& target,
                                   const StitchDecodeOptions& options) {
    StitchConversion conversion;
    {
        BufferedReader source(sourceFd, STITCH_DATA_OFFSET);
        const std::uint8_t* data = nullptr;
        if (source.Peek(STITCH_RECORD_SIZE, data) < STITCH_RECORD_SIZE) {
            conversion.result = source.Error().ok
                                    ? DesignResult::Fail("stitch file is shorter than its 512-byte "
                                                         "header and one record",
                                                         source.Offset())
                                    : source.Error();
            return conversion;
        }
        if (data[0] == DSB_KIND_BYTE) {
            conversion = DecodeAs(StitchKind::DSB, sourceFd, target, options.acceptUnterminated);
            // Set after the call, because DecodeAs returns a fresh conversion that replaces the
            // old one. The same holds for the reasons set below.
            conversion.kindReason = StitchKindReason::KindByte;
            return conversion;
        }
    }
    const bool dsbName = EndsInDsb(options.fileName);
    // The kind is settled on the strict rule; only then is an unterminated
    // file accepted, so a DSB file never passes for an unterminated DST one.
    conversion =
        DecodeAs(StitchKind::DST, sourceFd, target, options.acceptUnterminated && !dsbName);
    conversion.kindReason = conversion.result.ok && dsbName ? StitchKindReason::DstDespiteDsbName
                                                            : StitchKindReason::NoKindByte;
    // A writer that has failed ends the attempt here, since its fault says nothing about the kind
    // of file.
    if (conversion.result.ok || !dsbName || !target.Error().ok)
        return conversion;
    // What matters about the DST reading is that it found no end code, not
    // whether it found sequin drops on the way.
    std::string dstFailure = conversion.unterminated.found ? "stitch file ends without an end code"
                                                           : conversion.result.message;
    if (conversion.result.offset >= 0)
        dstFailure += " at byte " + std::to_string(conversion.result.offset);
    // The DST pass has already put a header and perhaps records into the target; the DSB design
    // must replace them, not follow them.
    if (!target.Restart()) {
        conversion.result = target.Error();
        return conversion;
    }
    conversion = DecodeAs(StitchKind::DSB, sourceFd, target, options.acceptUnterminated);
    conversion.kindReason = StitchKindReason::DsbName;
    conversion.dstFailure = dstFailure;
    return conversion;
}

void SetStitchRecordHookForTesting(void (*hook)(std::int64_t recordIndex)) {
    g_recordHook = hook;
}

// The DsbName case leaves the switch for the last return, the one text that needs dstFailure,
// which ConvertStitchFile fills for that reason alone.
std::string DescribeStitchKind(const StitchConversion& conversion) {
    switch (conversion.kindReason) {
    case StitchKindReason::KindByte:
        return "DSB: byte 512 is 0xE0";
    case StitchKindReason::NoKindByte:
        return "DST: byte 512 is not 0xE0";
    case StitchKindReason::DstDespiteDsbName:
        return "DST: byte 512 is not 0xE0 and the file decodes as DST, although its name ends "
               "in .dsb";
    case StitchKindReason::DsbName:
        break;
    }
    return "DSB: byte 512 is not 0xE0, as DST the file is refused (" + conversion.dstFailure +
           "), and its name ends in .dsb";
}

std::string DescribeDstDespiteDsbName(const StitchConversion& conversion) {
    if (conversion.kindReason != StitchKindReason::DstDespiteDsbName)
        return "";
    return "read as DST although its name ends in .dsb: its byte 512 is not 0xE0, the mark of "
           "a DSB file, and its bytes decode as a whole DST design; if the preview is not the "
           "design you expect, it is a DSB file that cannot be told from a DST one";
}

// With 120 stitch records, the last whole one is given as byte 512 + 119 * 3 = 869. Stray bytes
// are mentioned when there are any.
std::string DescribeUnterminated(const UnterminatedEnd& end) {
    const auto count = [](std::int64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string text = "the file ends without an end code after " +
                       count(end.stitchRecords, "stitch record", "stitch records") + " (" +
                       count(end.sequinDrops, "sequin drop", "sequin drops") + ", " +
                       count(end.colourChanges, "colour change", "colour changes") + ")";
    if (end.lastRecordOffset >= 0)
        text += "; the last whole record is at byte " + std::to_string(end.lastRecordOffset);
    if (end.trailingBytes > 0)
        text +=
            ", followed by " + count(end.trailingBytes, "byte", "bytes") + " too few for a record";
    return text;
}

// Compiled record n comes from event n, both counted from 0. If the stitch records are none, drop,
// none, drop, end, then index 1 gives 512 + 3 * 3 = 521, index 2 gives the end code at 524, and
// index 3 gives -1. An end record added for a file without an end code has no stitch record behind
// it and gives -1 as well.
std::int64_t StitchOffsetOfRecord(int sourceFd, StitchKind kind, std::int64_t recordIndex) {
    if (recordIndex < 0)
        return -1;
    BufferedReader source(sourceFd, STITCH_DATA_OFFSET);
    const std::uint8_t* data = nullptr;
    if (source.Peek(STITCH_RECORD_SIZE, data) < STITCH_RECORD_SIZE)
        return -1;
    const bool isDsb = kind == StitchKind::DSB;
    bool sequinMode = false;
    std::int64_t events = 0;
    for (;;) {
        if (source.Peek(STITCH_RECORD_SIZE, data) < STITCH_RECORD_SIZE)
            return -1;
        const std::int64_t offset = source.Offset();
        StitchEvent event;
        if (isDsb) {
            event = ClassifyDsbRecord(data[0]);
        } else {
            // Toggled before classifying, as in DecodeAs; a different order or test would shift
            // the event count against the compiled records.
            if (data[2] == DST_SEQUIN_MODE_TOGGLE)
                sequinMode = !sequinMode;
            event = ClassifyDstRecord(data[2], sequinMode);
        }
        source.Skip(STITCH_RECORD_SIZE);
        if (event == StitchEvent::None)
            continue;
        // Compared before the end test, so that the end code's own record can be found.
        if (events == recordIndex)
            return offset;
        if (event == StitchEvent::End)
            return -1;
        ++events;
    }
}
