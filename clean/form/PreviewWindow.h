// The preview of a run: the configuration checked, every step run without
// deleting anything, and its lines on standard output; ShowPreview shows
// them in the list window too (never the form and its question).
#pragma once

#include <string>
#include <vector>

struct PreviewResult {
    int status = 1; // 0 when a run would do every step
    std::wstring caption;
    std::wstring heading; // what the lines mean
    std::vector<std::wstring> lines;
};

// Errors go to standard error.
PreviewResult RunPreview();

// RunPreview, then its list in the window (the toolkit must be started);
// the run's messages (an empty section) end the list. Returns the status.
int ShowPreview();
