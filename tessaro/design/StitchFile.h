// Decoding of Tajima DST and Barudan DSB stitch files into the move list of a
// compiled design: one record per sequin drop, colour change and the end,
// every stitch and jump in between summed into it.
#pragma once

#include "design/DesignFileIO.h"
#include "design/DesignResult.h"

#include <cstdint>

enum class StitchKind { DST, DSB };

inline constexpr std::int64_t STITCH_DATA_OFFSET = 512;
inline constexpr std::size_t STITCH_RECORD_SIZE = 3;
// The byte at offset 512 of a DSB file the kind test recognises.
inline constexpr std::uint8_t DSB_KIND_BYTE = 0xE0;

const char* StitchKindName(StitchKind kind);

struct StitchConversion {
    DesignResult result;
    StitchKind kind = StitchKind::DST;
    std::int32_t recordCount = 0; // records written, first and end record included
};

// Reads the stitch file `sourceFd` from byte 512 and writes into the empty
// working file behind `target` the zero bytes 0..511 and the move list from
// byte 512. The header slots are the caller's. A file without an end code, or
// whose first event is the end code, is refused; the output is then
// incomplete and must be discarded.
StitchConversion ConvertStitchFile(int sourceFd, BufferedWriter& target);

// The byte offset in the stitch file `sourceFd` of the stitch record whose
// event produced record `recordIndex` (0 = the first record) of the compiled
// move list, found by decoding the file again as ConvertStitchFile does; -1
// when the file holds fewer events. Refusals about a converted design name
// this offset, the one the user can look up in the file they gave.
std::int64_t StitchOffsetOfRecord(int sourceFd, std::int64_t recordIndex);
