// Refusals in terms of the file the user gave. The tools work on a compiled
// copy of a stitch file, so an offset found there is translated back to the
// stitch record that produced the move; and a stitch file that only looks
// compiled is refused in words that say so.
#pragma once

#include "design/DesignResult.h"

#include <string>

struct LoadedDesign;

// Refuses the open file when byte 256 marks it as compiled but the rest of
// its first 512 bytes shows it is not a compiled design.
DesignResult CheckNotMisreadStitchFile(int fd);

// `result` came from the compiled copy of `path`. When `path` is a stitch
// file, an offset in the copy's move list becomes the offset of the stitch
// record whose event ends that move (the compile names such faults itself;
// this covers what the passes find on the copy).
DesignResult InTermsOfSource(const std::string& path, const LoadedDesign& design,
                             DesignResult result);
