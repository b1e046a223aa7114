/*
 * Turns faults found in a compiled copy into places in the stitch file it came from, and checks
 * the frame of input that claims to be compiled.
 */
#include "cli/SourceOffsets.h"

#include "design/CompiledDesign.h"
#include "design/DesignInput.h"
#include "design/MoveRecord.h"
#include "design/StitchFile.h"
#include "cli/LoadedDesign.h"

DesignResult CheckNotMisreadStitchFile(int fd) {
    if (!IsCompiledDesign(fd))
        return DesignResult::Ok();
    return CheckCompiledFrame(fd);
}

DesignResult InTermsOfSource(const std::string& path, const LoadedDesign& design,
                             DesignResult result) {
    // Only offsets inside the move list have a stitch record to point at; other results pass
    // through unchanged.
    if (result.ok || result.offset < MOVE_LIST_OFFSET || design.compiledInput)
        return result;
    DesignResult opened;
    UniqueFd in = OpenDesignInput(path, opened);
    if (!opened.ok)
        return result;
    // Whole-number division, so an offset anywhere inside a move gives that move's index, counted
    // from 0.
    const std::int64_t record =
        (result.offset - MOVE_LIST_OFFSET) / static_cast<std::int64_t>(MOVE_RECORD_SIZE);
    // -1 (no offset) rather than a place in the copy the user never sees.
    result.offset = StitchOffsetOfRecord(in.Get(), design.stitch.kind, record);
    return result;
}
