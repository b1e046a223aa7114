#include "cli/SourceOffsets.h"

#include "design/CompiledDesign.h"
#include "design/MoveRecord.h"
#include "design/StitchFile.h"

#include <fcntl.h>

DesignResult CheckNotMisreadStitchFile(const std::string& path) {
    DesignResult result;
    UniqueFd in = OpenDesignPath(path, O_RDONLY, result);
    if (!result.ok || !IsCompiledDesign(in.Get()))
        return result;
    return CheckCompiledFrame(in.Get());
}

DesignResult InTermsOfSource(const std::string& path, DesignResult result) {
    if (result.ok || result.offset < MOVE_LIST_OFFSET)
        return result;
    DesignResult opened;
    UniqueFd in = OpenDesignPath(path, O_RDONLY, opened);
    if (!opened.ok || IsCompiledDesign(in.Get()))
        return result;
    const std::int64_t record =
        (result.offset - MOVE_LIST_OFFSET) / static_cast<std::int64_t>(MOVE_RECORD_SIZE);
    // -1 (no offset) rather than a place in the copy the user never sees.
    result.offset = StitchOffsetOfRecord(in.Get(), record);
    return result;
}
