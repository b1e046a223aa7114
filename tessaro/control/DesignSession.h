// The state of one "Design Load", from the chosen file to the closing of the
// design: the open design file, what its load measured, and the state of
// the pass loop. It lives on the stack of OnDesignLoad.
#pragma once

#include "design/DesignFileIO.h"
#include "run/DesignStatistics.h"
#include "platform/canvas/ViewCanvas.h"
#include "run/PassStepper.h"
#include "run/ResumePoint.h"
#include "run/ResumedTransfer.h"
#include "run/RunPlan.h"

#include <cstdint>
#include <optional>
#include <string>

struct DesignSession {
    // The design on disk. Opened by its full path: the file dialog does not
    // change the working folder, so the bare name would not find it.
    std::string path;
    UniqueFd file;
    std::uint8_t marker = 0;       // slot 0 as read
    std::uint16_t recordCount = 0; // slots 17/18 as read
    DesignStatistics stats;        // extents, colour blocks, offsets
    bool firstDisplayDone = false; // System Preferences shown for this load
    // The design cannot be written (read-only media): it is worked, but its
    // settings are not stored and the repeat step cannot rebuild it.
    bool readOnly = false;
    bool readOnlyTold = false;

    PassMode mode = PassMode::Preview;
    RunSpeed speed;  // outlives the passes of one load
    RunOutline plan; // of the run SEND has opened: counted, planned as it goes
    // Where a run of this design stopped is kept under this key (path and
    // move list); a resumed transfer numbers its packets as the full run.
    ResumeKey resumeKey;
    bool resumeKeyOk = false;
    std::optional<ResumedTransfer> resumed;
    // Where sequin N of a resumed run lies from the design's origin.
    std::int64_t resumeOffsetX = 0;
    std::int64_t resumeOffsetY = 0;
    // The view as the last preview left it: every run starts from it, so
    // that a second run does not draw over the first one's marks.
    platform::ViewCanvas previewImage; // empty until the first preview
    bool HasPreviewImage() const { return previewImage.Width() > 0; }
};
