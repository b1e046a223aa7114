/*
 * Turns a design's colour blocks into one byte buffer, a fixed-size header followed by three-byte
 * records, for DST or DSB. EncodeSequinStitchFile walks the blocks once and feeds drops, jumps and
 * colour changes to a RecordWriter, which hides how the two formats differ. The header is built
 * last, because it states the record count, extents and end position that the walk yields. Begin
 * has to come first and End last, since the writer appends in call order and does not check the
 * sequence.
 */
#include "design-gen/SequinStitchWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

constexpr std::size_t HEADER_BYTES = 512;
constexpr std::uint8_t HEADER_END = 0x1A;

// DST: b3 control bits.
constexpr std::uint8_t DST_JUMP = 0x83; // a sequin drop inside sequin mode
constexpr std::uint8_t DST_COLOUR_CHANGE = 0xC3;
constexpr std::uint8_t DST_END = 0xF3;
constexpr std::uint8_t DST_SEQUIN_MODE = 0x43;
// Five balanced ternary digits reach 1 + 3 + 9 + 27 + 81 = 121, so a larger step has no DST
// encoding.
constexpr std::int32_t DST_MAX_STEP = 121;

// DSB: control byte c, then |dy|, |dx|.
constexpr std::uint8_t DSB_START = 0xE0;
constexpr std::uint8_t DSB_JUMP = 0x81;
constexpr std::uint8_t DSB_DROP = 0x82;
constexpr std::uint8_t DSB_COLOUR_CHANGE = 0x88;
constexpr std::uint8_t DSB_END = 0xF8;
constexpr std::uint8_t DSB_Y_NEGATIVE = 0x40;
constexpr std::uint8_t DSB_X_NEGATIVE = 0x20;

// Balanced ternary digits of v (|v| <= 121), digit i weighing 3^i.
void Ternary(std::int32_t v, int digits[5]) {
    for (int i = 0; i < 5; ++i) {
        // C++ remainders take the sign of v, so adding 3 and reducing again gives 0 to 2 for
        // negative steps too.
        int r = ((v % 3) + 3) % 3;
        // A remainder of 2 becomes -1 with a carry into the next digit. 100 gives 1, 0, -1, 1, 1,
        // which is 1 - 9 + 27 + 81; -5 gives 1, 1, -1, 0, 0.
        if (r == 2)
            r = -1;
        digits[i] = r;
        v = (v - r) / 3;
    }
}

std::uint8_t Bit(int digit, std::uint8_t positive, std::uint8_t negative) {
    return digit > 0 ? positive : (digit < 0 ? negative : 0);
}

class RecordWriter {
public:
    explicit RecordWriter(StitchKind kind) : m_kind(kind) {}

    void Begin() {
        if (m_kind == StitchKind::DSB)
            Raw(DSB_START, 0, 0);
        else
            Raw(0, 0, DST_SEQUIN_MODE);
    }
    void Drop(std::int32_t dx, std::int32_t dy) {
        Step(dx, dy, m_kind == StitchKind::DSB ? DSB_DROP : DST_JUMP);
    }
    // A move that drops nothing: a DST jump outside sequin mode, a DSB jump.
    void Jump(std::int32_t dx, std::int32_t dy) {
        Step(dx, dy, m_kind == StitchKind::DSB ? DSB_JUMP : DST_JUMP);
    }
    void SequinModeToggle() {
        if (m_kind == StitchKind::DST)
            Raw(0, 0, DST_SEQUIN_MODE);
    }
    void ColourChange() {
        if (m_kind == StitchKind::DSB)
            Raw(DSB_COLOUR_CHANGE, 0, 0);
        else
            Raw(0, 0, DST_COLOUR_CHANGE);
    }
    void End() {
        if (m_kind == StitchKind::DSB)
            Raw(DSB_END, 0, 0);
        else
            Raw(0, 0, DST_END);
    }

    const std::vector<std::uint8_t>& Records() const { return m_records; }
    std::int32_t Count() const { return static_cast<std::int32_t>(m_records.size() / 3); }

private:
    void Step(std::int32_t dx, std::int32_t dy, std::uint8_t control) {
        // Checked before encoding, because a DST step past five digits would lose its remainder
        // silently. The caller splits longer travels, so reaching this throw means its splitting
        // is broken.
        if (std::abs(dx) > MAX_RECORD_STEP || std::abs(dy) > MAX_RECORD_STEP)
            throw std::logic_error("stitch record step beyond the record limit");
        if (m_kind == StitchKind::DSB) {
            // DSB keeps signs in the control byte and magnitudes in the other two: a drop of dx
            // -5, dy 7 becomes 0xA2, 7, 5.
            std::uint8_t c = control;
            if (dy < 0)
                c |= DSB_Y_NEGATIVE;
            if (dx < 0)
                c |= DSB_X_NEGATIVE;
            Raw(c, static_cast<std::uint8_t>(std::abs(dy)),
                static_cast<std::uint8_t>(std::abs(dx)));
            return;
        }
        static_assert(MAX_RECORD_STEP <= DST_MAX_STEP);
        int x[5];
        int y[5];
        Ternary(dx, x);
        Ternary(dy, y);
        // X: b1 +-1, +-9; b2 +-3, +-27; b3 +-81. Y likewise with its own bits.
        const std::uint8_t b1 = Bit(x[0], 0x01, 0x02) | Bit(x[2], 0x04, 0x08) |
                                Bit(y[0], 0x80, 0x40) | Bit(y[2], 0x20, 0x10);
        const std::uint8_t b2 = Bit(x[1], 0x01, 0x02) | Bit(x[3], 0x04, 0x08) |
                                Bit(y[1], 0x80, 0x40) | Bit(y[3], 0x20, 0x10);
        // The +-81 digits use bits 0x3C, which are clear in the jump control 0x83, so OR-ing them
        // in cannot alter the command.
        const std::uint8_t b3 = control | Bit(x[4], 0x04, 0x08) | Bit(y[4], 0x20, 0x10);
        Raw(b1, b2, b3);
    }
    void Raw(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        m_records.push_back(a);
        m_records.push_back(b);
        m_records.push_back(c);
    }

    StitchKind m_kind;
    std::vector<std::uint8_t> m_records;
};

// The header both formats open with: the usual text fields, then 0x1A and spaces.
std::vector<std::uint8_t> Header(const EncodedStitchFile& file, const std::string& label,
                                 std::int32_t records, StitchPoint last) {
    char text[HEADER_BYTES];
    const int length = std::snprintf(
        text, sizeof text,
        "LA:%-16.16s\rST:%7d\rCO:%3d\r+X:%5d\r-X:%5d\r+Y:%5d\r-Y:%5d\rAX:%+6d\rAY:%+6d\r"
        "MX:+    0\rMY:+    0\rPD:******\r",
        label.c_str(), records, file.colourChanges, file.max.x, -file.min.x, file.max.y,
        -file.min.y, last.x, last.y);
    // Filling with spaces first means that everything after the end mark is already padding.
    std::vector<std::uint8_t> header(HEADER_BYTES, ' ');
    std::copy(text, text + length, header.begin());
    header[static_cast<std::size_t>(length)] = HEADER_END;
    return header;
}

} // namespace

EncodedStitchFile EncodeSequinStitchFile(const SequinDesign& design, StitchKind kind) {
    EncodedStitchFile file;
    RecordWriter writer(kind);
    writer.Begin();
    bool first = true;
    StitchPoint at;   // position relative to the first drop
    StitchPoint base; // the first drop in the design's own coordinates
    for (std::size_t b = 0; b < design.blocks.size(); ++b) {
        const SequinBlock& block = design.blocks[b];
        // An empty block is skipped before the colour change, so it adds neither a record nor a
        // count.
        if (block.empty())
            continue;
        if (!first) {
            writer.ColourChange();
            ++file.colourChanges;
        }
        for (std::size_t i = 0; i < block.size(); ++i) {
            // The first sequin of the whole design becomes the origin. It is dropped at 0, 0 and
            // leaves the extents at zero, so min never rises above 0 and max never falls below it.
            if (first) {
                base = block[i];
                first = false;
                writer.Drop(0, 0);
                ++file.sequins;
                continue;
            }
            const StitchPoint target{block[i].x - base.x, block[i].y - base.y};
            const std::int32_t dx = target.x - at.x;
            const std::int32_t dy = target.y - at.y;
            const std::int32_t longest = std::max(std::abs(dx), std::abs(dy));
            // Rounds up, with at least one step so that a repeated point still gets its drop. A
            // longest axis of 100 gives 1, 101 gives 2 and 250 gives 3.
            const std::int32_t steps =
                std::max(1, (longest + MAX_RECORD_STEP - 1) / MAX_RECORD_STEP);
            if (steps > 1) {
                // Travel in equal jumps with sequin mode off; the drop ends it.
                writer.SequinModeToggle();
                std::int32_t doneX = 0, doneY = 0;
                for (std::int32_t s = 1; s < steps; ++s) {
                    // Each stop is rounded from the full distance, not from the previous stop, so
                    // rounding errors do not add up. For dx 250 in 3 steps the stops are 83 and
                    // 167, giving jumps of 83 and 84 and a final drop of 83.
                    const std::int32_t nx =
                        static_cast<std::int32_t>(std::lround(double(dx) * s / steps));
                    const std::int32_t ny =
                        static_cast<std::int32_t>(std::lround(double(dy) * s / steps));
                    writer.Jump(nx - doneX, ny - doneY);
                    doneX = nx;
                    doneY = ny;
                }
                // Sequin mode must be back on before the drop, because DST uses the same control
                // byte for a jump and a drop.
                writer.SequinModeToggle();
                writer.Drop(dx - doneX, dy - doneY);
            } else {
                writer.Drop(dx, dy);
            }
            ++file.sequins;
            // Judged on the whole travel, not its pieces: 105 is split into two records yet is not
            // long, while 111 is. Index 0 is left out because that move starts a colour block.
            if (i > 0 && (std::abs(dx) > LONG_MOVE_STEPS || std::abs(dy) > LONG_MOVE_STEPS))
                ++file.longMoves;
            at = target;
            file.min = {std::min(file.min.x, at.x), std::min(file.min.y, at.y)};
            file.max = {std::max(file.max.x, at.x), std::max(file.max.y, at.y)};
        }
    }
    if (first)
        throw std::invalid_argument("a sequin design needs at least one sequin");
    writer.End();
    file.bytes = Header(file, design.label, writer.Count(), at);
    file.bytes.insert(file.bytes.end(), writer.Records().begin(), writer.Records().end());
    return file;
}
