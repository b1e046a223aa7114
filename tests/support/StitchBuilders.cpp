/*
 * Builds the bytes of DST, DSB and compiled designs for tests. The DST and DSB builders start from
 * a 512-byte header and append three-byte records, each call going through Raw and returning the
 * builder so that calls chain. Their Record calls throw on a step out of range, while Raw takes
 * bytes unchecked. CompiledBuilder collects its records apart and puts the header in front only in
 * Data, when the count is known.
 */
#include "StitchBuilders.h"

#include <stdexcept>

namespace {

// Balanced ternary digits of v (|v| <= 121): digit i weighs 3^i.
void Ternary(int v, int digits[5]) {
    if (v < -121 || v > 121)
        throw std::invalid_argument("DST step out of range: " + std::to_string(v));
    for (int i = 0; i < 5; ++i) {
        // In C++ the remainder of a negative number is not positive, so 3 is added to bring r into
        // 0 to 2. A 2 becomes -1 with a carry: 5 gives -1, -1, 1, as -1 - 3 + 9 = 5.
        int r = ((v % 3) + 3) % 3;
        if (r == 2)
            r = -1;
        digits[i] = r;
        v = (v - r) / 3;
    }
}

// The size of a step gets one byte and its sign a bit in the control byte, so both directions have
// the same limit.
void DsbCheck(int v) {
    if (v < -127 || v > 127)
        throw std::invalid_argument("DSB step out of range: " + std::to_string(v));
}

Bytes StitchHeader() {
    Bytes header(512, ' ');
    const char label[] = "LA:TEST";
    // Seven characters, leaving out the terminating zero; the rest of the header stays blank.
    std::copy(label, label + 7, header.begin());
    return header;
}

} // namespace

void EncodeDstRecord(int dx, int dy, std::uint8_t control, std::uint8_t out[3]) {
    int x[5];
    int y[5];
    Ternary(dx, x);
    Ternary(dy, y);
    // b3 starts as the control byte, and the bits for 81 are added to it. A step of (5, 0) with
    // control 0x03 gives 0x06, 0x02, 0x03.
    std::uint8_t b1 = 0, b2 = 0, b3 = control;
    // X: b1 +-1 (0x01/0x02), +-9 (0x04/0x08); b2 +-3, +-27; b3 +-81.
    const auto xBits = [](int digit, std::uint8_t pos, std::uint8_t neg) {
        return digit > 0 ? pos : (digit < 0 ? neg : 0);
    };
    b1 |= xBits(x[0], 0x01, 0x02) | xBits(x[2], 0x04, 0x08);
    b2 |= xBits(x[1], 0x01, 0x02) | xBits(x[3], 0x04, 0x08);
    b3 |= xBits(x[4], 0x04, 0x08);
    // Y: b1 +-1 (0x80/0x40), +-9 (0x20/0x10); b2 +-3, +-27; b3 +-81.
    b1 |= xBits(y[0], 0x80, 0x40) | xBits(y[2], 0x20, 0x10);
    b2 |= xBits(y[1], 0x80, 0x40) | xBits(y[3], 0x20, 0x10);
    b3 |= xBits(y[4], 0x20, 0x10);
    out[0] = b1;
    out[1] = b2;
    out[2] = b3;
}

DstBuilder::DstBuilder() : m_bytes(StitchHeader()) {}

DstBuilder& DstBuilder::Record(int dx, int dy, std::uint8_t control) {
    std::uint8_t r[3];
    EncodeDstRecord(dx, dy, control, r);
    return Raw(r[0], r[1], r[2]);
}

DstBuilder& DstBuilder::Stitch(int dx, int dy) {
    return Record(dx, dy, 0x03);
}
DstBuilder& DstBuilder::Jump(int dx, int dy) {
    return Record(dx, dy, 0x83);
}
DstBuilder& DstBuilder::SequinModeToggle() {
    return Raw(0x00, 0x00, 0x43);
}
DstBuilder& DstBuilder::ColorChange(int dx, int dy) {
    return Record(dx, dy, 0xC3);
}
DstBuilder& DstBuilder::End() {
    return Raw(0x00, 0x00, 0xF3);
}

DstBuilder& DstBuilder::Raw(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    m_bytes.push_back(b1);
    m_bytes.push_back(b2);
    m_bytes.push_back(b3);
    return *this;
}

DsbBuilder::DsbBuilder() : m_bytes(StitchHeader()) {
    Raw(0xE0, 0x00, 0x00);
}

DsbBuilder& DsbBuilder::Record(int dx, int dy, std::uint8_t control) {
    DsbCheck(dx);
    DsbCheck(dy);
    std::uint8_t c = control;
    if (dy < 0)
        c |= 0x40;
    if (dx < 0)
        c |= 0x20;
    // Y goes before X, both as magnitudes: (3, -5) with control 0 becomes 0x40, 5, 3.
    return Raw(c, static_cast<std::uint8_t>(dy < 0 ? -dy : dy),
               static_cast<std::uint8_t>(dx < 0 ? -dx : dx));
}

DsbBuilder& DsbBuilder::Stitch(int dx, int dy) {
    return Record(dx, dy, 0x00);
}
DsbBuilder& DsbBuilder::SequinDrop(int dx, int dy) {
    return Record(dx, dy, 0x82);
}
DsbBuilder& DsbBuilder::ColorChange(int dx, int dy) {
    return Record(dx, dy, 0x88);
}
DsbBuilder& DsbBuilder::End() {
    return Raw(0xF8, 0x00, 0x00);
}

DsbBuilder& DsbBuilder::Raw(std::uint8_t c, std::uint8_t m1, std::uint8_t m2) {
    m_bytes.push_back(c);
    m_bytes.push_back(m1);
    m_bytes.push_back(m2);
    return *this;
}

CompiledBuilder::CompiledBuilder(const DesignHeader& header) : m_header(header) {}

CompiledBuilder& CompiledBuilder::Stored(std::int32_t x, std::int32_t y, std::uint32_t flags) {
    std::uint8_t bytes[MOVE_RECORD_SIZE];
    EncodeMoveRecord(MoveRecord{x, y, flags}, bytes);
    m_records.insert(m_records.end(), bytes, bytes + MOVE_RECORD_SIZE);
    ++m_count;
    return *this;
}

CompiledBuilder& CompiledBuilder::Move(std::int32_t dx, std::int32_t dy, std::uint8_t eventFlag) {
    // Records hold the negated step, and the flags must be worked out from the negated values too:
    // Move(-500, 200) stores 500, -200.
    return Stored(-dx, -dy, SignedRecordFlags(-dx, -dy, eventFlag));
}

Bytes CompiledBuilder::Data() const {
    // Zeros fill whatever the header slots leave free before the move list.
    Bytes bytes(MOVE_LIST_OFFSET, 0);
    DesignHeader header = m_header;
    // The header's count has 16 bits and wraps: 65537 records are counted as 1, though all of them
    // are appended.
    header.recordCount = static_cast<std::uint16_t>(m_count & 0xFFFF);
    const auto slots = EncodeDesignHeader(header);
    std::copy(slots.begin(), slots.end(), bytes.begin() + HEADER_OFFSET);
    bytes.insert(bytes.end(), m_records.begin(), m_records.end());
    return bytes;
}
