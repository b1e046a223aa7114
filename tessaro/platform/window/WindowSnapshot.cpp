/*
 * Waits for a window to appear and settle, draws its widget into a memory image and writes that as
 * a PNG. It runs the GTK event loop itself while waiting, so other handlers of the program can run
 * before it returns. It has to be called on the user-interface thread.
 */
#include "platform/window/WindowSnapshot.h"

#include <cairo.h>
#include <gtk/gtk.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>

namespace platform {

namespace {

void RunPendingEvents() {
    // FALSE keeps an iteration from blocking when no event is left.
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

} // namespace

bool SaveWindowSnapshot(wxWindow* window, const std::string& path) {
    if (window == nullptr)
        return false;
    auto* widget = static_cast<GtkWidget*>(window->GetHandle());
    if (widget == nullptr)
        return false;
    // A display that never maps the window must not hang the caller.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Running out of time is not a failure in itself; the size check further down still decides
    // whether to draw.
    while (!gtk_widget_get_mapped(widget) && std::chrono::steady_clock::now() < deadline) {
        RunPendingEvents();
        wxMilliSleep(5);
    }
    // A few more rounds once it is mapped, so layout and painting settle.
    for (int round = 0; round < 5; ++round) {
        RunPendingEvents();
        wxMilliSleep(5);
    }
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    if (width <= 0 || height <= 0)
        return false;
    // Cairo reports a failed creation through the surface's status, so an image that could not be
    // made ends as false at the write.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    // Drawing still held back must reach the image memory before it is written out.
    cairo_surface_flush(surface);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

} // namespace platform
