// The file chooser on the screen the test display has (the test runs once on
// a 1024 x 768 and once on a 1366 x 768 screen): it opens inside the screen's
// work area, its buttons on the screen.
#include "ShellGuiSupport.h"

#include "platform/window/FileOpenDialog.h"
#include "shell/TessaroView.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/display.h>
#include <wx/timer.h>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace {

// The toolkit's chooser window while it is open, else nullptr.
GtkWidget* OpenChooser() {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data))
            found = GTK_WIDGET(item->data);
    g_list_free(windows);
    return found;
}

// The chooser's window on the screen, frame included, once it is mapped.
std::optional<GdkRectangle> MappedChooser() {
    GtkWidget* chooser = OpenChooser();
    if (chooser == nullptr || !gtk_widget_get_mapped(chooser))
        return std::nullopt;
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gtk_widget_get_window(chooser), &frame);
    return frame;
}

bool Inside(const GdkRectangle& r, const wxRect& area) {
    return r.x >= area.x && r.y >= area.y && r.x + r.width <= area.x + area.width &&
           r.y + r.height <= area.y + area.height;
}

TEST(FileChooser, FitsTheScreen) {
    const wxRect area = wxDisplay(0u).GetClientArea();
    const char* expected = std::getenv("TESSARO_TEST_SCREEN");
    ASSERT_NE(expected, nullptr) << "run with a screen size to check";
    SCOPED_TRACE(expected);
    EXPECT_EQ(wxString::Format("%dx%d", wxDisplay(0u).GetGeometry().width,
                               wxDisplay(0u).GetGeometry().height),
              wxString(expected).BeforeLast('x'));

    // Looks at the chooser while its modal loop runs: once it is mapped, the
    // place it settles at (GTK resizes it on the way), then Cancel.
    std::optional<GdkRectangle> seen;
    std::chrono::steady_clock::time_point mappedAt{};
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const std::optional<GdkRectangle> now = MappedChooser();
        if (!now)
            return;
        if (!seen)
            mappedAt = std::chrono::steady_clock::now();
        seen = now;
        if (Inside(*now, area) || std::chrono::steady_clock::now() - mappedAt > 2s) {
            look.Stop();
            gtk_dialog_response(GTK_DIALOG(OpenChooser()), GTK_RESPONSE_CANCEL);
        }
    });
    look.Start(20);
    const std::optional<std::string> chosen =
        platform::ChooseFileToOpen(&shelltest::MainView(), CTessaroView::DESIGN_FILE_FILTER);
    look.Stop();
    EXPECT_FALSE(chosen.has_value());
    ASSERT_TRUE(seen.has_value()) << "the chooser was never shown";
    EXPECT_TRUE(Inside(*seen, area))
        << seen->width << "x" << seen->height << " at " << seen->x << "," << seen->y
        << " on a work area of " << area.width << "x" << area.height;
}

} // namespace
