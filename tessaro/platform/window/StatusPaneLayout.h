// The widths of the status bar's panes, worked out from their texts so that
// none is cut while the bar has room for it. Toolkit-free.
#pragma once

#include <vector>

struct StatusPaneWant {
    int width = 0;        // what the pane's whole text needs (0: no text, no pane)
    bool shrinks = false; // may be given less; else it always gets `width`
};

// Widths for a bar `barWidth` pixels wide. Pane 0, the message pane, is -1:
// it takes what the others leave. The fixed panes get their width; then the
// message pane's whole text is kept before the panes that shrink share the
// rest, each getting at most what it wants (the narrow ones whole first).
std::vector<int> FitStatusPanes(int barWidth, const std::vector<StatusPaneWant>& panes);
