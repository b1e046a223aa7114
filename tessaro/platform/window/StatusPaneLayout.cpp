/*
 * Sets the message text and fixed panes aside, then splits the remainder among the shrinking
 * panes.
 */
#include "platform/window/StatusPaneLayout.h"

#include <algorithm>
#include <cstddef>

std::vector<int> FitStatusPanes(int barWidth, const std::vector<StatusPaneWant>& panes) {
    std::vector<int> widths(panes.size(), 0);
    if (panes.empty())
        return widths;
    int rest = barWidth - std::max(panes[0].width, 0);
    std::vector<std::size_t> shrinking;
    for (std::size_t i = 1; i < panes.size(); ++i) {
        if (panes[i].shrinks) {
            shrinking.push_back(i);
        } else {
            widths[i] = std::max(panes[i].width, 0);
            rest -= widths[i];
        }
    }
    // Narrowest first, so what a small pane leaves unused raises the later shares: 100 pixels for
    // wants of 20, 90 and 60 give 20, 40 and 40.
    std::sort(shrinking.begin(), shrinking.end(),
              [&](std::size_t a, std::size_t b) { return panes[a].width < panes[b].width; });
    // Never negative, which keeps the clamp's upper bound valid on a bar that is too narrow.
    int left = std::max(rest, 0);
    for (std::size_t n = 0; n < shrinking.size(); ++n) {
        const int share = left / static_cast<int>(shrinking.size() - n);
        const std::size_t i = shrinking[n];
        widths[i] = std::clamp(panes[i].width, 0, share);
        left -= widths[i];
    }
    widths[0] = -1;
    return widths;
}
