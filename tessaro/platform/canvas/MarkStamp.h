// Prepared marks: the pixels DrawingContext::Ellipse gives for one box size,
// brush and pen, taken once from cairo and then copied wherever the same
// ellipse is drawn again. Marks are drawn without antialiasing at whole-pixel
// boxes, so every pixel of an ellipse is the brush, the pen or untouched, and
// moving the box by whole pixels moves those pixels alike.
#pragma once

#include "platform/canvas/ViewCanvas.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// An ellipse in device pixels as DrawingContext::Ellipse draws it: its box
// (right and bottom edge left out), filled with `brush`, outlined with `pen`.
struct StampShape {
    int width = 0;
    int height = 0;
    Rgb brush{0, 0, 0};
    Rgb pen{0, 0, 0};
    int penWidth = 1;
    bool operator==(const StampShape&) const = default;
};

class MarkStamp {
public:
    // A run of pixels of one row, relative to the box's top-left corner, with
    // the pixel word cairo stored there.
    struct Span {
        int dy = 0;
        int dx = 0;
        int length = 0;
        std::uint32_t word = 0;
    };

    // Renders the shape once with cairo on a small image of its own.
    explicit MarkStamp(const StampShape& shape);

    const StampShape& Shape() const { return m_shape; }
    const std::vector<Span>& Spans() const { return m_spans; }
    // The pixels the spans cover, relative to the box's top-left corner; a
    // pen wider than a small box reaches beyond it.
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Right() const { return m_right; } // one past the last column
    int Bottom() const { return m_bottom; }

private:
    StampShape m_shape;
    std::vector<Span> m_spans;
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
};

// The stamps a drawing has needed so far; a mark comes in few shapes. Not
// shared between threads: each drawing thread keeps its own.
class StampSet {
public:
    const MarkStamp& Get(const StampShape& shape);
    std::size_t Size() const { return m_stamps.size(); }

private:
    // Shapes change only with the screen, the plot scale or a unit colour:
    // a long-lived set starts again rather than grow without end.
    static constexpr std::size_t MAX_STAMPS = 256;

    std::vector<std::unique_ptr<MarkStamp>> m_stamps;
    const MarkStamp* m_last = nullptr;
};

} // namespace platform
