/*
 * Fits native dialogs to template sizes by two separate means: a style sheet added once to the
 * default screen, which acts only below widgets carrying its class, and fonts picked from the
 * template's face name. Both font functions sort faces by the same Courier test. A fixed-pitch
 * face is therefore measured and drawn in one font, while other faces are drawn in a condensed
 * cut.
 */
#include "platform/dialog/DialogStyle.h"

#include <wx/font.h>
#include <wx/window.h>

#include <gtk/gtk.h>

namespace {

// Scoped to windows that carry the class below, so other windows keep the theme.
constexpr const char* COMPACT_CSS = R"css(
.tessaro-dialog button { min-height: 0; min-width: 0; padding: 0 2px; }
.tessaro-dialog entry { min-height: 0; padding: 0 2px; }
.tessaro-dialog combobox button { min-height: 0; padding: 0 4px; }
.tessaro-dialog combobox arrow { min-height: 0; min-width: 10px; }
.tessaro-dialog checkbutton { min-height: 0; padding: 0; }
.tessaro-dialog checkbutton check { min-height: 12px; min-width: 12px; margin: 0 4px 0 0; }
)css";

constexpr const char* DIALOG_CSS_CLASS = "tessaro-dialog";

void InstallCompactCssOnce() {
    // Becomes true only after the provider is added, so a call made without a default screen
    // leaves it false and the next dialog tries again.
    static bool installed = false;
    if (installed) {
        return;
    }
    GdkScreen* screen = gdk_screen_get_default();
    if (screen == nullptr) {
        return;
    }
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, COMPACT_CSS, -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen holds its own reference to the provider, so dropping this one leaves the style in
    // force.
    g_object_unref(provider);
    installed = true;
}

} // namespace

void ApplyCompactDialogStyle(wxWindow* dialog) {
    InstallCompactCssOnce();
    auto* widget = static_cast<GtkWidget*>(dialog->GetHandle());
    if (widget != nullptr) {
        // The selectors match descendants, so marking the dialog's own widget is enough to reach
        // the controls inside it.
        gtk_style_context_add_class(gtk_widget_get_style_context(widget), DIALOG_CSS_CLASS);
    }
}

namespace {

// Case-sensitive substring match: "Courier New" counts as fixed-pitch, "courier" does not.
bool IsFixedPitchFace(const std::string& face) {
    return face.find("Courier") != std::string::npos;
}

} // namespace

wxFont MakeDialogMetricFont(const std::string& face, int points) {
    // The template faces ("System", "MS Sans Serif", "Arial", ...) are
    // proportional sans-serif faces except the Courier family; the DejaVu
    // faces are installed with the program.
    if (IsFixedPitchFace(face)) {
        return wxFont(
            wxFontInfo(points).Family(wxFONTFAMILY_TELETYPE).FaceName("DejaVu Sans Mono"));
    }
    return wxFont(wxFontInfo(points).Family(wxFONTFAMILY_SWISS).FaceName("DejaVu Sans"));
}

wxFont MakeDialogTextFont(const std::string& face, int points) {
    if (IsFixedPitchFace(face)) {
        return MakeDialogMetricFont(face, points);
    }
    wxFont font(wxFontInfo(points).Family(wxFONTFAMILY_SWISS).FaceName("DejaVu Sans Condensed"));
    return font.IsOk() ? font : MakeDialogMetricFont(face, points);
}
