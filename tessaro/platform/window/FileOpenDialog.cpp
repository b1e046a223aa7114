#include "platform/window/FileOpenDialog.h"

#include <wx/display.h>
#include <wx/filedlg.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace platform {

namespace {

FileDialogHook g_hook;

// The classic filter ends with "||" and its patterns ignore letter case; the
// toolkit wants no empty pairs, and GTK matches case: "*.dst" gets "*.DST".
std::string ToolkitFilter(const std::string& filter) {
    // "Data|*.dst;*.exp||" splits into "Data", "*.dst;*.exp" and two empty parts, and comes out as
    // "Data|*.dst;*.exp;*.DST;*.EXP".
    std::vector<std::string> parts;
    std::string part;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    std::string out;
    // Parts are taken in pairs, so a last description without a pattern is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty())
            break;
        std::string patterns = parts[i + 1];
        std::string upper;
        std::size_t start = 0;
        while (start <= parts[i + 1].size()) {
            // Without a further ';' find gives npos, which min cuts to the length; start then
            // passes the end and the loop stops.
            const std::size_t end = std::min(parts[i + 1].find(';', start), parts[i + 1].size());
            std::string one = parts[i + 1].substr(start, end - start);
            std::string raised = one;
            for (char& c : raised)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // A pattern that upper-casing leaves alone, such as "*.*", is not listed twice.
            if (raised != one)
                upper += ";" + raised;
            start = end + 1;
        }
        if (!out.empty())
            out += "|";
        out += parts[i] + "|" + patterns + upper;
    }
    return out;
}

// The work area of the screen the chooser opens on.
GdkRectangle WorkAreaFor(wxWindow* parent) {
    int display = parent != nullptr ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
    if (display == wxNOT_FOUND)
        display = 0;
    const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
    return {area.x, area.y, area.width, area.height};
}

// GTK's chooser opens at the size it saved last, or at one worked out from
// the font, whatever the screen: on a 768-pixel screen its buttons end below
// the edge. Its default size is brought within the work area before it is
// shown, and its size and place once it is mapped (GTK sets its own size on
// the way).
void FitChooserDefaultSize(GtkWidget* widget, gpointer data) {
    const auto* area = static_cast<const GdkRectangle*>(data);
    int width = 0;
    int height = 0;
    gtk_window_get_default_size(GTK_WINDOW(widget), &width, &height);
    if (width > area->width || height > area->height)
        gtk_window_set_default_size(GTK_WINDOW(widget), std::min(width, area->width),
                                    std::min(height, area->height));
}

void FitChooserToArea(GtkWidget* widget, gpointer data) {
    const auto* area = static_cast<const GdkRectangle*>(data);
    GtkWindow* window = GTK_WINDOW(widget);
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    const int fittedWidth = std::min(width, area->width);
    const int fittedHeight = std::min(height, area->height);
    if (fittedWidth != width || fittedHeight != height)
        gtk_window_resize(window, fittedWidth, fittedHeight);
    int x = 0;
    int y = 0;
    gtk_window_get_position(window, &x, &y);
    const int fittedX = std::clamp(x, area->x, area->x + area->width - fittedWidth);
    const int fittedY = std::clamp(y, area->y, area->y + area->height - fittedHeight);
    if (fittedX != x || fittedY != y)
        gtk_window_move(window, fittedX, fittedY);
}

std::optional<std::string> Run(wxWindow* parent, const FileDialogRequest& request) {
    if (g_hook)
        return g_hook(request);
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    long style = save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // Outlives the dialog, whose signal handlers read it.
    GdkRectangle area = WorkAreaFor(parent);
    wxFileDialog dialog(parent, save ? "Save As" : "Open", wxString(),
                        wxString::FromUTF8(request.defaultName),
                        wxString::FromUTF8(ToolkitFilter(request.filter)), style);
    if (auto* widget = static_cast<GtkWidget*>(dialog.GetHandle())) {
        g_signal_connect_after(widget, "realize", G_CALLBACK(FitChooserDefaultSize), &area);
        g_signal_connect_after(widget, "map", G_CALLBACK(FitChooserToArea), &area);
    }
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetPath().utf8_string();
}

} // namespace

std::optional<std::string> ChooseFileToOpen(wxWindow* parent, const std::string& filter) {
    return Run(parent, FileDialogRequest{FileDialogRequest::Kind::Open, filter, {}});
}

std::optional<std::string> ChooseFileToSave(wxWindow* parent, const std::string& filter,
                                            const std::string& defaultName) {
    return Run(parent, FileDialogRequest{FileDialogRequest::Kind::Save, filter, defaultName});
}

FileDialogHook SetFileDialogHook(FileDialogHook hook) {
    FileDialogHook previous = std::move(g_hook);
    g_hook = std::move(hook);
    return previous;
}

ScopedFileDialogHook::ScopedFileDialogHook(FileDialogHook hook)
    : m_previous(SetFileDialogHook(std::move(hook))) {}

ScopedFileDialogHook::~ScopedFileDialogHook() {
    SetFileDialogHook(std::move(m_previous));
}

} // namespace platform
