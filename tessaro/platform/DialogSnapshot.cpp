/*
 * Saves a picture of a dialog by really showing it, letting GTK map and lay it out, and then
 * having the widget draw itself into a cairo image, so nothing is read from the screen. The dialog
 * is hidden again on each path that showed it.
 */
#include "DialogSnapshot.h"

#include "DialogBase.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/utils.h>

#include <cairo.h>
#include <gtk/gtk.h>

#include <chrono>

namespace {

// Lets the toolkit map and lay out the window; gives up after a while so a
// display that never maps windows cannot hang the caller.
void WaitUntilMapped(GtkWidget* widget) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!gtk_widget_get_mapped(widget) && std::chrono::steady_clock::now() < deadline) {
        while (gtk_events_pending()) {
            gtk_main_iteration_do(FALSE);
        }
        wxMilliSleep(5);
    }
    // Being mapped does not mean that layout has settled, so a few more rounds handle the events
    // that mapping itself queued.
    for (int round = 0; round < 5; ++round) {
        while (gtk_events_pending()) {
            gtk_main_iteration_do(FALSE);
        }
        wxMilliSleep(5);
    }
}

} // namespace

bool SaveDialogSnapshot(DialogBase& dialog, const std::string& path) {
    wxDialog* window = dialog.GetWindow();
    if (window == nullptr) {
        return false;
    }
    window->CentreOnScreen();
    window->Show();
    auto* widget = static_cast<GtkWidget*>(window->GetHandle());
    WaitUntilMapped(widget);
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    if (width <= 0 || height <= 0) {
        window->Hide();
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // A surface that could not be created carries its error status into this call, so that failure
    // also ends as false.
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    window->Hide();
    return written;
}
