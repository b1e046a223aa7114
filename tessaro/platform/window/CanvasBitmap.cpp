/*
 * Copies canvas pixels one by one into a toolkit image and converts that to a bitmap.
 */
#include "platform/window/CanvasBitmap.h"

#include <wx/image.h>

namespace platform {

wxBitmap BitmapFromCanvas(const ViewCanvas& canvas, int x, int y, int width, int height,
                          std::optional<Rgb> transparent) {
    // An empty area gives an invalid bitmap, which callers can detect with IsOk().
    if (width <= 0 || height <= 0)
        return wxBitmap();
    // The image is not cleared first, because the loops set every pixel.
    wxImage image(width, height, false);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const Rgb p = canvas.Pixel(x + column, y + row);
            image.SetRGB(column, row, p.r, p.g, p.b);
        }
    // The mask goes by colour, so matching pixels inside the picture vanish too.
    if (transparent)
        image.SetMaskColour(transparent->r, transparent->g, transparent->b);
    return wxBitmap(image);
}

wxBitmap BitmapFromCanvas(const ViewCanvas& canvas) {
    return BitmapFromCanvas(canvas, 0, 0, canvas.Width(), canvas.Height());
}

} // namespace platform
