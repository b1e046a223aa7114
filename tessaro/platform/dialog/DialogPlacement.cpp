/*
 * Pure rectangle arithmetic that moves a window off an area it must not cover. PlaceClearOf clamps
 * the window with KeepInside and returns that place if it is clear. Otherwise it tries four
 * shifted copies, clamps each again and scores it by remaining overlap, then by distance moved.
 */
#include "platform/dialog/DialogPlacement.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

PixelRect Grown(const PixelRect& rect, int by) {
    return {rect.x - by, rect.y - by, rect.width + 2 * by, rect.height + 2 * by};
}

// Rectangles that only touch give 0, so a window flush against the grown area counts as clear. The
// product is 64-bit because two int sides can overflow an int.
std::int64_t OverlapArea(const PixelRect& a, const PixelRect& b) {
    const int w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const int h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? static_cast<std::int64_t>(w) * h : 0;
}

} // namespace

bool RectsOverlap(const PixelRect& a, const PixelRect& b) {
    return OverlapArea(a, b) > 0;
}

PixelRect KeepInside(const PixelRect& window, const PixelRect& area) {
    PixelRect placed = window;
    // The outer max must come last: a 1000 wide window in an 800 wide area at 0 gives min(x,
    // -200), which max lifts back to 0.
    placed.x = std::max(area.x, std::min(window.x, area.x + area.width - window.width));
    placed.y = std::max(area.y, std::min(window.y, area.y + area.height - window.height));
    return placed;
}

PixelRect PlaceClearOf(const PixelRect& window, const PixelRect& avoid, const PixelRect& area,
                       int clearance) {
    const PixelRect current = KeepInside(window, area);
    // Tested before growing, since a clearance of 12 would turn an empty rectangle into a real 24
    // by 24 one.
    if (avoid.width <= 0 || avoid.height <= 0)
        return current;
    const PixelRect keepOff = Grown(avoid, clearance);
    if (!RectsOverlap(current, keepOff))
        return current;

    // Beside the mark (right, left), below or above it; along the other
    // axis the window stays where it is, as far as the area lets it.
    PixelRect candidates[4] = {current, current, current, current};
    candidates[0].x = keepOff.x + keepOff.width;
    candidates[1].x = keepOff.x - window.width;
    candidates[2].y = keepOff.y + keepOff.height;
    candidates[3].y = keepOff.y - window.height;

    // Equal cover and distance keep the earlier candidate, so right wins over left.
    PixelRect best = current;
    std::int64_t bestCover = OverlapArea(current, keepOff);
    std::int64_t bestDistance = 0;
    for (const PixelRect& candidate : candidates) {
        const PixelRect placed = KeepInside(candidate, area);
        const std::int64_t cover = OverlapArea(placed, keepOff);
        const std::int64_t distance = std::llabs(static_cast<std::int64_t>(placed.x) - current.x) +
                                      std::llabs(static_cast<std::int64_t>(placed.y) - current.y);
        if (cover < bestCover || (cover == bestCover && distance < bestDistance)) {
            best = placed;
            bestCover = cover;
            bestDistance = distance;
        }
    }
    return best;
}
