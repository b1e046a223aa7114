// An image of the view's client area in memory (a cairo image surface, 24-bit
// RGB). Everything the view shows is drawn into it; the window only copies it
// to the screen, so the same pixels exist with or without a display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb RGB_BLACK{0, 0, 0};
inline constexpr Rgb RGB_WHITE{255, 255, 255};

class ViewCanvas {
public:
    // An image of width x height pixels, filled with `fill`.
    explicit ViewCanvas(int width = 0, int height = 0, Rgb fill = RGB_WHITE);
    ~ViewCanvas();
    ViewCanvas(const ViewCanvas&) = delete;
    ViewCanvas& operator=(const ViewCanvas&) = delete;

    // A new size keeps the pixels that still fit; new area gets `fill`.
    void Resize(int width, int height, Rgb fill = RGB_WHITE);
    // Becomes a pixel-for-pixel copy of `other`, its size included.
    void CopyFrom(const ViewCanvas& other);
    void Fill(Rgb colour);
    void FillRect(int x, int y, int width, int height, Rgb colour);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The colour of one pixel; black outside the image.
    Rgb Pixel(int x, int y) const;

    bool SavePng(const std::string& path, std::string& error) const;
    // The image as PNG bytes in memory, for a caller that writes the file
    // itself (atomically, or to a stream).
    bool EncodePng(std::vector<std::uint8_t>& png, std::string& error) const;

    cairo_surface_t* Surface() const { return m_surface; }

private:
    cairo_surface_t* m_surface = nullptr;
    int m_width = 0;
    int m_height = 0;
};

} // namespace platform
