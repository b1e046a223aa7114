// Where a dialog window stands on the screen: clear of what it asks about
// (the sequin mark of the resume question), and inside the screen's work
// area. Toolkit-free, so the rule is tested without a display. Every
// rectangle is in screen pixels.
#pragma once

#include "platform/dialog/DialogTemplate.h"

// Space left between a dialog and what it stands clear of.
inline constexpr int DIALOG_CLEARANCE_PX = 12;

bool RectsOverlap(const PixelRect& a, const PixelRect& b);

// `window` moved (not resized) into `area` as far as it fits; a window larger
// than the area keeps its top-left corner inside it.
PixelRect KeepInside(const PixelRect& window, const PixelRect& area);

// The place for `window` (its current place and size) that keeps it inside
// `area` and at least `clearance` pixels away from `avoid`: the current
// place when it is clear already (a dialog the operator moved stays where he
// put it), else the nearest place beside, above or below `avoid`. When no
// place inside the area is clear, the one that covers least of `avoid`.
PixelRect PlaceClearOf(const PixelRect& window, const PixelRect& avoid, const PixelRect& area,
                       int clearance = DIALOG_CLEARANCE_PX);
