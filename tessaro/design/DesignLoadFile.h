// What "Design Load" does with the chosen file before it opens the design:
// a compiled design is taken as it is; a stitch file is kept as an original
// and compiled in place; a kept original is never replaced, and loads the
// design it was kept from. The window shows the notices and asks the
// question; this layer decides nothing a user must be asked about.
//
// The window's load, in order:
//   1. load = PrepareDesignForLoad(chosen, options). When load.askUnterminated,
//      ask load.question; on yes, call again with options.acceptUnterminated.
//      Otherwise a failed load.result is shown as the design's error.
//   2. Show load.notices; when load.compiledNow, the fresh settings apply.
//   3. open = OpenDesignForLoad(load.designPath); from here on the design is
//      load.designPath (for a kept original it is not the chosen file). When
//      load.privateDesign is open, it is the design instead (read-only).
//   4. When open.readOnly, show open.notice and neither rewrite the header
//      nor run the repeat step on this design.
#pragma once

#include "design/DesignInput.h"
#include "design/DesignResult.h"
#include "design/StitchFile.h"

#include <string>
#include <vector>

struct DesignLoadFile {
    DesignResult result;
    // The compiled design to open (OpenDesignForLoad) and to use from then
    // on: the chosen file, or the design a chosen kept original belongs to.
    std::string designPath;
    bool compiledNow = false; // a stitch file was compiled: the fresh settings apply
    // Where the stitch file's bytes were kept (KeptOriginal.h has the words
    // that tell the operator so).
    std::string keptOriginal;
    StitchConversion stitch;          // kind, why, and what an unterminated file holds
    std::vector<std::string> notices; // to tell the operator, in order
    // The file ends without an end code and the options did not accept it.
    // Ask `question`; on yes, call again with acceptUnterminated set. The
    // question says what the file holds, so no notice repeats it then.
    bool askUnterminated = false;
    std::string question;
    // A stitch file on read-only media, which cannot be compiled in place:
    // its compiled design lives in this private file, open for reading and
    // writing, until the descriptor is closed. Use it instead of opening
    // designPath, and treat the design as read-only (notices say so).
    UniqueFd privateDesign;
};

// Prepares `chosenPath` for a load. Working files that killed processes left
// in its folder are removed first.
DesignLoadFile PrepareDesignForLoad(const std::string& chosenPath,
                                    const StitchDecodeOptions& options = {});
