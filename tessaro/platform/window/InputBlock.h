// Blocking operator input: the program's own windows are disabled and the
// busy cursor is shown (never the whole desktop). Calls that change nothing
// cost next to nothing, since a run calls them for every record.
#pragma once

class wxWindow;

namespace platform {

// true: disable every top-level window of the program that is enabled now and
// show the busy cursor; false: enable those windows again.
void BlockInput(bool block);
bool IsInputBlocked();

// Enables or disables one window (the view), leaving the others alone.
void EnableWindow(wxWindow* window, bool enable);

} // namespace platform
