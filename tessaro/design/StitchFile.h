// Decoding of Tajima DST and Barudan DSB stitch files into the move list of a
// compiled design: one record per sequin drop, colour change and the end,
// every stitch and jump in between summed into it.
#pragma once

#include "design/DesignFileIO.h"
#include "design/DesignResult.h"

#include <cstdint>
#include <string>

enum class StitchKind { DST, DSB };

inline constexpr std::int64_t STITCH_DATA_OFFSET = 512;
inline constexpr std::size_t STITCH_RECORD_SIZE = 3;
// The byte at offset 512 of a DSB file the kind test recognises.
inline constexpr std::uint8_t DSB_KIND_BYTE = 0xE0;

const char* StitchKindName(StitchKind kind);

// Why a file was decoded as the kind it was.
enum class StitchKindReason {
    KindByte,          // byte 512 is 0xE0: DSB
    NoKindByte,        // byte 512 is not 0xE0: DST
    DsbName,           // not 0xE0, DST decoding failed, and the name ends in ".dsb"
    DstDespiteDsbName, // not 0xE0 and decoded as DST, although the name ends in ".dsb"
};

struct StitchDecodeOptions {
    // The file's name as the user knows it; a name ending in ".dsb" (any
    // case) lets a file that fails as DST be decoded as DSB.
    std::string fileName;
    // A file whose data ends without an end code is taken up to its last
    // whole record, as if the end code followed it.
    bool acceptUnterminated = false;
};

// What a file that ends without its end code holds.
struct UnterminatedEnd {
    bool found = false;                 // the data ran out before an end code
    std::int64_t stitchRecords = 0;     // whole 3-byte records in the file
    std::int64_t sequinDrops = 0;       // of them, sequin drops
    std::int64_t colourChanges = 0;     // of them, colour changes
    std::int64_t lastRecordOffset = -1; // byte offset of the last whole record
    std::int64_t trailingBytes = 0;     // bytes after it, too few for a record
};

struct StitchConversion {
    DesignResult result;
    StitchKind kind = StitchKind::DST;
    StitchKindReason kindReason = StitchKindReason::NoKindByte;
    std::string dstFailure;       // with DsbName: why the file failed as DST
    std::int32_t recordCount = 0; // records written, first and end record included
    // Set whenever the data ran out before an end code, accepted or not.
    UnterminatedEnd unterminated;
    // Refused only because the end code is missing: the file holds sequin
    // drops, and acceptUnterminated would take it.
    bool endCodeMissing = false;
};

// Reads the stitch file `sourceFd` from byte 512 and writes into the empty
// working file behind `target` the zero bytes 0..511 and the move list from
// byte 512. The header slots are the caller's. The kind comes from byte 512
// (0xE0: DSB, else DST); a file that fails as DST but whose name ends in
// ".dsb" is decoded as DSB instead. A file without an end code (unless the
// options accept it), or whose first event is the end code, is refused; the
// output is then incomplete and must be discarded. A file that ends without
// an end code and holds no sequin drop at all is no sequin design (a text
// file under a stitch file's name, say): it is refused whatever the options.
StitchConversion ConvertStitchFile(int sourceFd, BufferedWriter& target,
                                   const StitchDecodeOptions& options = {});

// "DSB: byte 512 is 0xE0", and the like: the kind used and why.
std::string DescribeStitchKind(const StitchConversion& conversion);
// With DstDespiteDsbName, "read as DST although its name ends in .dsb: ...":
// why, and what the operator should look for; empty with any other reason.
std::string DescribeDstDespiteDsbName(const StitchConversion& conversion);
// What an unterminated file holds, in one sentence for the operator.
std::string DescribeUnterminated(const UnterminatedEnd& end);

// The byte offset in the stitch file `sourceFd`, decoded as `kind`, of the
// stitch record whose event produced record `recordIndex` (0 = the first
// record) of the compiled move list; -1 when the file holds fewer events.
// Refusals about a converted design name this offset, the one the user can
// look up in the file they gave.
std::int64_t StitchOffsetOfRecord(int sourceFd, StitchKind kind, std::int64_t recordIndex);

// Test seam: called with the index of each stitch record once it is decoded
// (a test changes the file there); nullptr switches it off.
void SetStitchRecordHookForTesting(void (*hook)(std::int64_t recordIndex));
