/*
 * Turns outlines, rings, spirals, grids and letters into ordered lists of sequin positions,
 * grouped into colour blocks. Shapes are computed in floating point and rounded to whole units
 * only when a point is stored, so rounding errors do not add up along a line. The order of the
 * points matters, since it is the order in which the sequins are laid.
 */
#include "design-gen/SampleShapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

// lround takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3, keeping shapes
// symmetric about the origin.
StitchPoint Round(double x, double y) {
    return {static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))};
}

StitchPoint Polar(StitchPoint centre, double radius, double angle) {
    return Round(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
}

// Letter strokes on a grid 4 wide and 6 high; each stroke is a polyline.
struct Letter {
    char letter;
    std::vector<std::vector<StitchPoint>> strokes;
};

// Built on first use and then shared. Strokes use font units with y pointing up, and the order of
// strokes and corners is the order of laying.
const std::vector<Letter>& StrokeFont() {
    static const std::vector<Letter> font = {
        {'T', {{{0, 6}, {4, 6}}, {{2, 6}, {2, 0}}}},
        {'E', {{{4, 6}, {0, 6}, {0, 0}, {4, 0}}, {{0, 3}, {3, 3}}}},
        {'S', {{{4, 6}, {0, 6}, {0, 3}, {4, 3}, {4, 0}, {0, 0}}}},
        {'A', {{{0, 0}, {2, 6}, {4, 0}}, {{1, 3}, {3, 3}}}},
        {'R', {{{0, 0}, {0, 6}, {4, 6}, {4, 3}, {0, 3}, {4, 0}}}},
        {'O', {{{0, 0}, {4, 0}, {4, 6}, {0, 6}, {0, 0}}}},
    };
    return font;
}

constexpr int FONT_WIDTH = 4;
constexpr int FONT_HEIGHT = 6;
constexpr double LETTER_GAP = 1.5; // in font units

} // namespace

// Splits each side into equal steps close to the spacing, so that every corner gets a sequin. A
// side of 100 with spacing 30 gets lround(3.33) = 3 steps of about 33.3. No corners give an empty
// block.
SequinBlock SequinsAlongPolyline(const std::vector<StitchPoint>& corners, std::int32_t spacing,
                                 bool closed) {
    SequinBlock points;
    if (corners.empty())
        return points;
    std::vector<StitchPoint> path = corners;
    // Adds the closing side unless the caller already repeated the first corner.
    if (closed && !(path.front() == path.back()))
        path.push_back(path.front());
    points.push_back(path.front());
    for (std::size_t i = 1; i < path.size(); ++i) {
        const StitchPoint a = path[i - 1];
        const StitchPoint b = path[i];
        const double length = std::hypot(double(b.x - a.x), double(b.y - a.y));
        // At least one step, so a side much shorter than the spacing still reaches its end corner.
        const int steps = std::max(1, static_cast<int>(std::lround(length / spacing)));
        for (int s = 1; s <= steps; ++s)
            points.push_back(
                Round(a.x + double(b.x - a.x) * s / steps, a.y + double(b.y - a.y) * s / steps));
    }
    // The closing side ends on the starting point, which already has a sequin.
    if (closed && points.size() > 1)
        points.pop_back();
    return points;
}

// Ten corners 36 degrees apart, starting straight up: even ones are points on the outer radius,
// odd ones are notches on the inner radius.
SequinBlock StarOutline(StitchPoint centre, std::int32_t outerRadius, std::int32_t innerRadius,
                        std::int32_t spacing) {
    std::vector<StitchPoint> corners;
    for (int k = 0; k < 10; ++k) {
        const double angle = std::numbers::pi / 2 + k * std::numbers::pi / 5;
        corners.push_back(Polar(centre, k % 2 ? innerRadius : outerRadius, angle));
    }
    return SequinsAlongPolyline(corners, spacing, true);
}

SequinBlock Ring(StitchPoint centre, std::int32_t radius, std::int32_t spacing) {
    // The spacing is adjusted to fit a whole number of sequins round the ring: radius 700 with
    // spacing 25 gives 175.9, so 176. Small rings still get 8.
    const int count =
        std::max(8, static_cast<int>(std::lround(2 * std::numbers::pi * radius / spacing)));
    SequinBlock points;
    for (int k = 0; k < count; ++k)
        points.push_back(Polar(centre, radius, 2 * std::numbers::pi * k / count));
    return points;
}

// The radius grows by `pitch` for each full turn, and points are added until it passes
// outerRadius.
std::vector<SequinBlock> Spiral(std::int32_t innerRadius, std::int32_t outerRadius,
                                std::int32_t pitch, std::int32_t spacing, int blocks) {
    SequinBlock all;
    double angle = 0;
    for (;;) {
        const double radius = innerRadius + pitch * angle / (2 * std::numbers::pi);
        if (radius > outerRadius)
            break;
        all.push_back(Polar({0, 0}, radius, angle));
        // An angle of spacing / radius covers an arc of about one spacing: 0.6 radians at radius
        // 50 with spacing 30, and less further out.
        angle += spacing / radius;
    }
    std::vector<SequinBlock> split(static_cast<std::size_t>(blocks));
    // Cuts the path into consecutive parts of nearly equal size: 10 points in 4 blocks go 3, 2, 3,
    // 2.
    for (std::size_t i = 0; i < all.size(); ++i)
        split[i * static_cast<std::size_t>(blocks) / all.size()].push_back(all[i]);
    return split;
}

std::vector<SequinBlock> SequinGrid(int count, int columns, std::int32_t spacing, int blocks) {
    if (count <= 0 || columns <= 0 || blocks <= 0)
        throw std::invalid_argument("a sequin grid needs sequins, columns and blocks");
    // Both divisions round up, so a partly filled last row still counts. Rounding up rowsPerBlock
    // can leave fewer blocks than asked for: 5 rows in 4 blocks give 2 rows each and 3 blocks.
    const int rows = (count + columns - 1) / columns;
    const int rowsPerBlock = (rows + blocks - 1) / blocks;
    std::vector<SequinBlock> split;
    for (int i = 0; i < count; ++i) {
        const int row = i / columns;
        // Odd rows run backwards, so the path never jumps across the grid. With 125 columns,
        // sequin 124 ends row 0 in column 124 and sequin 125 starts row 1 in that same column.
        const int column = row % 2 ? columns - 1 - i % columns : i % columns;
        // True for the very first sequin, so split.back() below always has a block to add to.
        if (row % rowsPerBlock == 0 && i % columns == 0)
            split.emplace_back();
        split.back().push_back({column * spacing, row * spacing});
    }
    return split;
}

// One block per letter. A space makes no block but still moves `left` on; a character without
// strokes in the font throws.
std::vector<SequinBlock> StrokeLetters(const std::string& text, std::int32_t height,
                                       std::int32_t spacing) {
    const double unit = double(height) / FONT_HEIGHT;
    std::vector<SequinBlock> blocks;
    double left = 0;
    for (const char c : text) {
        if (c != ' ') {
            const Letter* letter = nullptr;
            for (const Letter& l : StrokeFont())
                if (l.letter == c)
                    letter = &l;
            if (!letter)
                throw std::invalid_argument(std::string("no stroke letter for '") + c + "'");
            SequinBlock block;
            for (const auto& stroke : letter->strokes) {
                std::vector<StitchPoint> corners;
                for (const StitchPoint p : stroke)
                    corners.push_back(Round(left + p.x * unit, p.y * unit));
                // Only an outline that returns to its start, such as the O, is closed; a
                // two-corner stroke is always open.
                const bool closed = corners.size() > 2 && corners.front() == corners.back();
                // A stroke that starts on one already laid leaves that sequin alone.
                for (const StitchPoint p : SequinsAlongPolyline(corners, spacing, closed))
                    if (std::find(block.begin(), block.end(), p) == block.end())
                        block.push_back(p);
            }
            blocks.push_back(block);
        }
        // Every character takes the same width, 5.5 font units with the gap: 440 at height 480.
        left += (FONT_WIDTH + LETTER_GAP) * unit;
    }
    return blocks;
}
