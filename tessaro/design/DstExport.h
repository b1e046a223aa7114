// Writing a compiled design back as a Tajima DST stitch file that other
// embroidery software opens: the sequin drops inside sequin mode, the
// travel between them as jumps outside it, colour changes, the end code,
// and the usual 512-byte header. Compiling the result gives the same move
// list back: byte for byte for records in the form a compile writes; the
// repeat step's own records (which carry no sign bits) come back with the
// same moves and the sign bits a compile always sets.
#pragma once

#include "design/DesignFileIO.h"
#include "design/DesignResult.h"

#include <cstdint>
#include <string>

struct DstExportCounts {
    std::int64_t records = 0;       // compiled records, end record included
    std::int64_t stitchRecords = 0; // 3-byte records written, end code included
    std::int64_t sequinDrops = 0;   // drop records (the first record's included)
    std::int64_t colourChanges = 0;
    // Records a compile of the result writes in other bytes (same move).
    std::int64_t recordsInOtherForm = 0;
    // The first record carries a move of its own, which a compile drops.
    bool firstMoveDropped = false;
};

// The largest step of one DST record on an axis, in 0.1 mm.
inline constexpr std::int32_t DST_MAX_STEP = 121;

// Writes the DST file of the compiled design `compiledFd` into `out` (an
// empty file that supports WriteAt). `label` goes into the header's LA
// field (16 characters at most). Refuses a design whose move list does not
// end or whose moves are not whole 0.1 mm steps, naming the record's offset.
DesignResult WriteDstStitchFile(int compiledFd, BufferedWriter& out, const std::string& label,
                                DstExportCounts& counts);

// The three bytes of one DST record moving (dx, dy) in 0.1 mm, |dx|, |dy|
// <= 121, with the control bits of the third byte ORed in.
void EncodeDstStep(std::int32_t dx, std::int32_t dy, std::uint8_t control, std::uint8_t out[3]);
