/*
 * Keeps an image in a cairo surface that the canvas owns, and fills, resizes, copies, reads and
 * encodes it. The stored width and height are clamped to zero just as the surface's are, so the
 * bounds check in Pixel matches the memory behind it. Pending drawing is flushed before pixels are
 * read or written out.
 */
#include "platform/canvas/ViewCanvas.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

cairo_surface_t* CreateSurface(int width, int height) {
    return cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 0), std::max(height, 0));
}

// Cairo calls this repeatedly with successive pieces of the PNG; closure is the vector that
// collects them.
cairo_status_t AppendToVector(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

void PaintRect(cairo_surface_t* surface, int x, int y, int width, int height, Rgb colour) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
    cairo_destroy(cr);
}

} // namespace

ViewCanvas::ViewCanvas(int width, int height, Rgb fill)
    : m_surface(CreateSurface(width, height)), m_width(std::max(width, 0)),
      m_height(std::max(height, 0)) {
    Fill(fill);
}

ViewCanvas::~ViewCanvas() {
    cairo_surface_destroy(m_surface);
}

void ViewCanvas::Resize(int width, int height, Rgb fill) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_width && height == m_height)
        return;
    cairo_surface_t* resized = CreateSurface(width, height);
    // The fill goes down first over the whole new image. The old image then covers its own area
    // from the top-left corner, leaving the fill visible only where the canvas grew.
    PaintRect(resized, 0, 0, width, height, fill);
    cairo_t* cr = cairo_create(resized);
    cairo_set_source_surface(cr, m_surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Released only after its pixels were copied; a pointer obtained earlier from Surface() must
    // not be used past this point.
    cairo_surface_destroy(m_surface);
    m_surface = resized;
    m_width = width;
    m_height = height;
}

void ViewCanvas::CopyFrom(const ViewCanvas& other) {
    // Sizes must agree first, so that the paint below replaces every pixel.
    Resize(other.m_width, other.m_height);
    cairo_surface_flush(other.m_surface);
    cairo_t* cr = cairo_create(m_surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, other.m_surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_mark_dirty(m_surface);
}

void ViewCanvas::Fill(Rgb colour) {
    FillRect(0, 0, m_width, m_height, colour);
}

void ViewCanvas::FillRect(int x, int y, int width, int height, Rgb colour) {
    PaintRect(m_surface, x, y, width, height, colour);
    cairo_surface_flush(m_surface);
}

Rgb ViewCanvas::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return RGB_BLACK;
    cairo_surface_flush(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    std::uint32_t word = 0;
    // Each pixel is a 32-bit word in native byte order with red in bits 16 to 23, so 0x00FF8000
    // gives 255, 128, 0. Rows are stride bytes apart, which may be more than width * 4.
    std::memcpy(&word, data + y * stride + x * 4, sizeof word);
    return Rgb{static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
               static_cast<std::uint8_t>(word)};
}

bool ViewCanvas::SavePng(const std::string& path, std::string& error) const {
    cairo_surface_flush(m_surface);
    const cairo_status_t status = cairo_surface_write_to_png(m_surface, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        error = "cannot write " + path + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

bool ViewCanvas::EncodePng(std::vector<std::uint8_t>& png, std::string& error) const {
    png.clear();
    cairo_surface_flush(m_surface);
    const cairo_status_t status =
        cairo_surface_write_to_png_stream(m_surface, AppendToVector, &png);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot encode the image as PNG: ") + cairo_status_to_string(status);
        // Drops the pieces received before the failure, so a caller never gets half an image.
        png.clear();
        return false;
    }
    return true;
}

} // namespace platform
