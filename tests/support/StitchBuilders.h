// Builders of small stitch files and compiled designs for tests. Stitch
// displacements are given in the formats' own 0.1 mm steps, compiled ones in
// 0.01 mm.
#pragma once

#include "TestFiles.h"

#include "design/CompiledDesign.h"
#include "design/MoveRecord.h"

#include <cstdint>

// Tajima DST: a 512-byte header of spaces, then 3-byte records.
class DstBuilder {
public:
    DstBuilder();

    // A stitch (b3 low bits 0x03) of dx, dy in -121..121.
    DstBuilder& Stitch(int dx, int dy);
    // A jump (b3 0x83): a sequin drop inside sequin mode, a move outside it.
    DstBuilder& Jump(int dx, int dy);
    DstBuilder& SequinDrop(int dx, int dy) { return Jump(dx, dy); }
    // The record 0x00 0x00 0x43 that switches sequin mode.
    DstBuilder& SequinModeToggle();
    DstBuilder& ColorChange(int dx = 0, int dy = 0);
    DstBuilder& End();
    DstBuilder& Raw(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);

    const Bytes& Data() const { return m_bytes; }

private:
    DstBuilder& Record(int dx, int dy, std::uint8_t control);
    Bytes m_bytes;
};

// The three DST bytes of a displacement (dx, dy in -121..121) with the
// control bits of b3 ORed in.
void EncodeDstRecord(int dx, int dy, std::uint8_t control, std::uint8_t out[3]);

// Barudan DSB: a 512-byte header, then records c, m1 (Y), m2 (X). The first
// record is 0xE0 0 0, the byte the kind test looks for.
class DsbBuilder {
public:
    DsbBuilder();

    DsbBuilder& Stitch(int dx, int dy);     // c = signs only
    DsbBuilder& SequinDrop(int dx, int dy); // c = 0x82 | signs
    DsbBuilder& ColorChange(int dx = 0, int dy = 0);
    DsbBuilder& End(); // c = 0xF8
    DsbBuilder& Raw(std::uint8_t c, std::uint8_t m1, std::uint8_t m2);

    const Bytes& Data() const { return m_bytes; }

private:
    DsbBuilder& Record(int dx, int dy, std::uint8_t control);
    Bytes m_bytes;
};

// A compiled design: zero bytes, the header, and the records as given.
class CompiledBuilder {
public:
    explicit CompiledBuilder(const DesignHeader& header = FreshDesignHeader(0));

    // A record stored exactly as given.
    CompiledBuilder& Stored(std::int32_t x, std::int32_t y, std::uint32_t flags);
    // A converted record of design displacement (dx, dy): sign reversed,
    // sign bits set, plus the event flag.
    CompiledBuilder& Move(std::int32_t dx, std::int32_t dy, std::uint8_t eventFlag = 0);
    CompiledBuilder& ColorChange(std::int32_t dx = 0, std::int32_t dy = 0) {
        return Move(dx, dy, REC_COLOR_CHANGE);
    }
    CompiledBuilder& End(std::int32_t dx = 0, std::int32_t dy = 0) { return Move(dx, dy, REC_END); }
    // The first record of a conversion: 0, 0, flags 0.
    CompiledBuilder& Origin() { return Stored(0, 0, 0); }

    // Header with the record count of the records added so far.
    Bytes Data() const;

private:
    DesignHeader m_header;
    Bytes m_records;
    std::int32_t m_count = 0;
};
