/*
 * Turns a compiled move list back into a DST stitch file, three bytes to a record.
 * WriteDstStitchFile reads the moves one by one, scales them from hundredths of a millimetre to
 * 0.1 mm steps and passes them to a DstRecordWriter, which splits long travels, tracks sequin mode
 * and gathers the totals. The header depends on those totals, so blanks are written in its place
 * first and the real one goes over them at the end. The output must therefore allow writing back
 * at offset 0.
 */
#include "design/DstExport.h"

#include "design/CompiledDesign.h"
#include "design/MoveListReader.h"
#include "design/MoveRecord.h"
#include "design/StitchFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Third-byte control values of the records written.
constexpr std::uint8_t DST_CONTROL_JUMP = 0x83; // a drop inside sequin mode
constexpr std::uint8_t DST_CONTROL_COLOUR_CHANGE = 0xC3;
constexpr std::uint8_t DST_CONTROL_END = 0xF3;
constexpr std::uint8_t DST_CONTROL_SEQUIN_MODE = 0x43;
constexpr std::uint8_t DST_HEADER_END = 0x1A;
constexpr std::int32_t DST_HEADER_FIELD_MAX = 99999;
constexpr std::size_t DST_LABEL_LENGTH = 16;
// Five digits reach 1 + 3 + 9 + 27 + 81 = 121 steps either way.
constexpr int DST_DIGITS = 5;

// Bits per balanced-ternary digit (weights 1, 3, 9, 27, 81) and byte.
struct DigitBits {
    int byte;
    std::uint8_t xPos, xNeg, yPos, yNeg;
};
// Ordered by weight: 1 and 9 sit in the first byte, 3 and 27 in the second, 81 in the control
// byte.
constexpr DigitBits DST_DIGIT_BITS[DST_DIGITS] = {
    {0, 0x01, 0x02, 0x80, 0x40}, {1, 0x01, 0x02, 0x80, 0x40}, {0, 0x04, 0x08, 0x20, 0x10},
    {1, 0x04, 0x08, 0x20, 0x10}, {2, 0x04, 0x08, 0x20, 0x10},
};

// Keeps a number within the five characters of its header field, so the fields after it do not
// shift.
std::int32_t Clamp(std::int64_t v) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, -DST_HEADER_FIELD_MAX, DST_HEADER_FIELD_MAX));
}

class DstRecordWriter {
public:
    explicit DstRecordWriter(BufferedWriter& out) : m_out(out) { m_block.reserve(BLOCK); }

    // Takes one step that must fit the five digits and carries the position along. The extents
    // start at 0, so the box always includes the starting point.
    void Step(std::int32_t dx, std::int32_t dy, std::uint8_t control) {
        std::uint8_t r[3];
        EncodeDstStep(dx, dy, control, r);
        m_block.insert(m_block.end(), r, r + 3);
        ++m_records;
        m_x += dx;
        m_y += dy;
        m_minX = std::min(m_minX, m_x);
        m_maxX = std::max(m_maxX, m_x);
        m_minY = std::min(m_minY, m_y);
        m_maxY = std::max(m_maxY, m_y);
        if (m_block.size() >= BLOCK)
            Flush();
    }
    // One control value serves for both on and off, so the record is a toggle. Writing it when the
    // mode is already right would reverse the mode for the drops that follow.
    void SequinMode(bool on) {
        if (m_sequinMode != on)
            Step(0, 0, DST_CONTROL_SEQUIN_MODE);
        m_sequinMode = on;
    }
    // A travel of (sx, sy) as `parts` jumps outside sequin mode.
    void Jumps(std::int32_t sx, std::int32_t sy, std::int32_t parts) {
        SequinMode(false);
        for (std::int32_t i = 0; i < parts; ++i)
            Step(Part(sx, i, parts), Part(sy, i, parts), DST_CONTROL_JUMP);
    }
    // Rounds up on the longer axis: a travel one step beyond DST_MAX_STEP needs 2 parts. No travel
    // still gives 1, which keeps Part from dividing by zero.
    static std::int32_t PartsFor(std::int32_t sx, std::int32_t sy) {
        const std::int32_t longest = std::max(std::abs(sx), std::abs(sy));
        return std::max<std::int32_t>(1, (longest + DST_MAX_STEP - 1) / DST_MAX_STEP);
    }
    // The difference of two running totals, so the parts add up to `s` exactly with no rounding
    // error left over. For 250 in 3 parts the totals are 83, 166 and 250, and the parts 83, 83 and
    // 84. The product is taken in 64 bits so that a long travel does not overflow.
    static std::int32_t Part(std::int32_t s, std::int32_t i, std::int32_t parts) {
        const std::int64_t a = static_cast<std::int64_t>(s) * (i + 1) / parts;
        const std::int64_t b = static_cast<std::int64_t>(s) * i / parts;
        return static_cast<std::int32_t>(a - b);
    }
    bool Flush() {
        const bool ok = m_out.Write(m_block.data(), m_block.size());
        m_block.clear();
        return ok;
    }

    // Counts each record written, mode toggles and the end record included.
    std::int64_t m_records = 0;
    std::int64_t m_x = 0, m_y = 0, m_minX = 0, m_maxX = 0, m_minY = 0, m_maxY = 0;

private:
    // A multiple of 3, so a full block holds 16384 whole records and the reserved buffer is never
    // outgrown.
    static constexpr std::size_t BLOCK = 3 * 16 * 1024;
    BufferedWriter& m_out;
    std::vector<std::uint8_t> m_block;
    bool m_sequinMode = false;
};

std::string HeaderText(const std::string& label, const DstRecordWriter& w,
                       const DstExportCounts& counts) {
    std::string la;
    // Replaces bytes outside printable ASCII, since a carriage return in the label would end the
    // field early. A character of several bytes becomes several underscores.
    for (char c : label.substr(0, DST_LABEL_LENGTH))
        la += c >= 0x20 && c < 0x7F ? c : '_';
    char text[256];
    const auto sign = [](std::int64_t v) { return v < 0 ? '-' : '+'; };
    // The minima are never above 0, so negating them gives extents that are not negative. The
    // counts are capped to their field widths for the same reason as in Clamp.
    std::snprintf(text, sizeof text,
                  "LA:%-16s\rST:%7lld\rCO:%3lld\r+X:%5d\r-X:%5d\r+Y:%5d\r-Y:%5d\r"
                  "AX:%c%5d\rAY:%c%5d\rMX:+%5d\rMY:+%5d\rPD:******\r",
                  la.c_str(), static_cast<long long>(std::min<std::int64_t>(w.m_records, 9999999)),
                  static_cast<long long>(std::min<std::int64_t>(counts.colourChanges, 999)),
                  Clamp(w.m_maxX), Clamp(-w.m_minX), Clamp(w.m_maxY), Clamp(-w.m_minY), sign(w.m_x),
                  std::abs(Clamp(w.m_x)), sign(w.m_y), std::abs(Clamp(w.m_y)), 0, 0);
    std::string header(text);
    header += static_cast<char>(DST_HEADER_END);
    header.resize(STITCH_DATA_OFFSET, ' ');
    return header;
}

} // namespace

// Splits both axes into balanced-ternary digits, lowest first, and sets one bit for each digit
// that is not zero. A dx of 5 is 9 - 3 - 1, which gives the bytes 0x06, 0x02 and the bare control
// value. Whatever is left after five digits is dropped, so callers must split longer steps first.
void EncodeDstStep(std::int32_t dx, std::int32_t dy, std::uint8_t control, std::uint8_t out[3]) {
    out[0] = 0;
    out[1] = 0;
    out[2] = control;
    for (int i = 0; i < DST_DIGITS; ++i) {
        const auto digit = [](std::int32_t& v) {
            // The second remainder brings negative values into 0 to 2. A 2 is then written as -1
            // with a carry: 5 gives -1 and leaves 2.
            int r = ((v % 3) + 3) % 3;
            if (r == 2)
                r = -1;
            v = (v - r) / 3;
            return r;
        };
        const int x = digit(dx);
        const int y = digit(dy);
        const DigitBits& bits = DST_DIGIT_BITS[i];
        // The digit of weight 81 shares the third byte with the control value. The end code
        // already has its y bits set, so it is written only with a zero step.
        out[bits.byte] |= x > 0 ? bits.xPos : x < 0 ? bits.xNeg : 0;
        out[bits.byte] |= y > 0 ? bits.yPos : y < 0 ? bits.yNeg : 0;
    }
}

DesignResult WriteDstStitchFile(int compiledFd, BufferedWriter& out, const std::string& label,
                                DstExportCounts& counts) {
    counts = DstExportCounts{};
    const std::string placeholder(STITCH_DATA_OFFSET, ' ');
    if (!out.Write(placeholder.data(), placeholder.size()))
        return out.Error();
    DstRecordWriter w(out);
    MoveListReader reader(compiledFd);
    MoveRecord record;
    while (reader.Next(record)) {
        // The reader already stands past the record, so one record size is taken off to name its
        // first byte in messages.
        const std::int64_t offset = reader.Offset() - static_cast<std::int64_t>(MOVE_RECORD_SIZE);
        const MoveDelta d = DecodeMoveRecord(record);
        const std::uint8_t event = record.IsEnd()            ? REC_END
                                   : record.IsColourChange() ? REC_COLOR_CHANGE
                                                             : 0;
        if (counts.records == 0) {
            // A compile writes its first record as 0, 0, 0 whatever its event.
            counts.firstMoveDropped = d.dx != 0 || d.dy != 0;
            counts.recordsInOtherForm += record.x != 0 || record.y != 0 || record.flags != 0;
            ++counts.records;
            if (record.IsEnd())
                return DesignResult::Fail("the design's first record is its end: it holds no "
                                          "sequin drops",
                                          offset);
            w.SequinMode(true);
            w.Step(0, 0, DST_CONTROL_JUMP);
            ++counts.sequinDrops;
            continue;
        }
        ++counts.records;
        // Refused, not rounded, because small errors would add up along the design. A move of 1230
        // becomes 123 steps; one of 125 is refused.
        if (d.dx % 10 != 0 || d.dy % 10 != 0)
            return DesignResult::Fail("a move of " + std::to_string(d.dx) + ", " +
                                          std::to_string(d.dy) +
                                          " hundredths of a millimetre is finer than the 0.1 mm "
                                          "steps of a stitch file",
                                      offset);
        // Rebuilds the record as a compile would store this move, with both axes negated, to count
        // records that differ from that form although they decode to the same move.
        const MoveRecord compiledForm{-d.dx, -d.dy, SignedRecordFlags(-d.dx, -d.dy, event)};
        counts.recordsInOtherForm += compiledForm.x != record.x || compiledForm.y != record.y ||
                                     compiledForm.flags != record.flags;
        const std::int32_t sx = d.dx / 10;
        const std::int32_t sy = d.dy / 10;
        const std::int32_t parts = DstRecordWriter::PartsFor(sx, sy);
        if (event == 0) {
            // Each jump made in sequin mode drops a sequin, so a long move travels with the mode
            // off and only its last part is made with it on. In 3 parts, 250 steps become jumps of
            // 83 and 83, then a drop at 84.
            if (parts > 1) {
                const std::int32_t lastX = DstRecordWriter::Part(sx, parts - 1, parts);
                const std::int32_t lastY = DstRecordWriter::Part(sy, parts - 1, parts);
                w.Jumps(sx - lastX, sy - lastY, parts - 1);
                w.SequinMode(true);
                w.Step(lastX, lastY, DST_CONTROL_JUMP);
            } else {
                w.SequinMode(true);
                w.Step(sx, sy, DST_CONTROL_JUMP);
            }
            ++counts.sequinDrops;
        } else {
            // These records carry no step of their own, so any travel is made first, in jumps that
            // drop nothing.
            if (sx != 0 || sy != 0)
                w.Jumps(sx, sy, parts);
            if (event == REC_END) {
                // Without travel no jump has switched the mode off, so it is closed here before
                // the end record.
                w.SequinMode(false);
                w.Step(0, 0, DST_CONTROL_END);
            } else {
                w.Step(0, 0, DST_CONTROL_COLOUR_CHANGE);
                ++counts.colourChanges;
            }
        }
    }
    if (!reader.Error().ok)
        return reader.Error();
    // Sends the last, partly filled block; the header is then written from totals that are final.
    if (!w.Flush())
        return out.Error();
    counts.stitchRecords = w.m_records;
    const std::string header = HeaderText(label, w, counts);
    if (!out.WriteAt(0, header.data(), header.size()) || !out.Flush())
        return out.Error();
    return DesignResult::Ok();
}
