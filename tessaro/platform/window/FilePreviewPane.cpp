/*
 * Draws a picture and a line of text for the file highlighted in a GTK chooser. Each
 * "update-preview" signal makes UpdatePreview cancel the old job, raise the generation and start a
 * detached thread, which draws and queues ShowFinished on the main loop. The threads touch no
 * widget and only carry the shared State along; its plain fields have no lock, so the pane must be
 * created and destroyed on the user-interface thread.
 */
#include "platform/window/FilePreviewPane.h"

#include <gtk/gtk.h>

#include <thread>

namespace platform {

namespace {

FilePreviewShownHook g_shownHook;

// A line wide enough for "DST, 140 x 140 mm, 12345 sequins, 10 colour blocks".
constexpr int LINE_WIDTH_CHARS = 34;

} // namespace

// Shared by the pane, its drawing threads and their results on the way back.
struct FilePreviewPane::State {
    GtkWidget* image = nullptr;
    GtkWidget* label = nullptr;
    FilePreviewFactory factory;
    bool open = true;        // false once the pane is gone
    unsigned generation = 0; // of the newest selection
    // The job to cancel when the selection changes; null when no drawing is awaited.
    std::shared_ptr<FilePreviewJob> current;
};

namespace {

struct Finished {
    std::shared_ptr<FilePreviewPane::State> state;
    unsigned generation = 0;
    std::string path;
    FilePreview preview;
};

void ShowPicture(GtkWidget* image, const std::vector<std::uint8_t>& png) {
    gtk_image_clear(GTK_IMAGE(image));
    if (png.empty())
        return;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr)
        return;
    const bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) != FALSE;
    // Close comes first in the condition so that it runs even after a failed write; a loader must
    // be closed before its last reference goes. The pixbuf belongs to the loader, and the image
    // takes its own reference before the unref below.
    if (gdk_pixbuf_loader_close(loader, nullptr) && written)
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
            gtk_image_set_from_pixbuf(GTK_IMAGE(image), pixbuf);
    g_object_unref(loader);
}

// On the user-interface thread: shows a drawing unless a newer selection
// came or the pane is gone.
gboolean ShowFinished(gpointer data) {
    // Takes back the pointer the drawing thread released, so every return frees it.
    std::unique_ptr<Finished> finished(static_cast<Finished*>(data));
    FilePreviewPane::State& state = *finished->state;
    // With A selected as generation 1 and B as 2, A's late result still carries 1 and is dropped
    // here, even if its job ignored Cancel.
    if (!state.open || finished->generation != state.generation)
        return G_SOURCE_REMOVE;
    state.current.reset();
    ShowPicture(state.image, finished->preview.png);
    gtk_label_set_text(GTK_LABEL(state.label), finished->preview.line.c_str());
    if (g_shownHook)
        g_shownHook(finished->path, finished->preview);
    return G_SOURCE_REMOVE;
}

void UpdatePreview(GtkFileChooser* chooser, gpointer data) {
    auto& state = *static_cast<std::shared_ptr<FilePreviewPane::State>*>(data);
    if (!state->open)
        return;
    if (state->current)
        state->current->Cancel();
    // Drops only the pane's reference; the old thread keeps its job alive until Draw returns.
    state->current.reset();
    // Raised before the early returns below, so moving to a folder or to nothing also outdates a
    // drawing still under way.
    const unsigned generation = ++state->generation;
    gchar* name = gtk_file_chooser_get_preview_filename(chooser);
    const std::string path = name != nullptr ? name : "";
    g_free(name);
    gtk_image_clear(GTK_IMAGE(state->image));
    gtk_label_set_text(GTK_LABEL(state->label), "");
    if (path.empty() || g_file_test(path.c_str(), G_FILE_TEST_IS_DIR))
        return;
    std::shared_ptr<FilePreviewJob> job = state->factory(path, FILE_PREVIEW_SIZE);
    if (!job)
        return;
    state->current = job;
    // The captures are copies that keep the job and State valid even if the pane goes first, since
    // nothing joins this thread.
    std::thread([job, keep = state, generation, path] {
        auto finished = std::make_unique<Finished>();
        finished->preview = job->Draw();
        finished->state = keep;
        finished->generation = generation;
        finished->path = path;
        // g_idle_add may be called from any thread; ownership of the result passes to
        // ShowFinished.
        g_idle_add(ShowFinished, finished.release());
    }).detach();
}

} // namespace

FilePreviewShownHook SetFilePreviewShownHook(FilePreviewShownHook hook) {
    FilePreviewShownHook previous = std::move(g_shownHook);
    g_shownHook = std::move(hook);
    return previous;
}

FilePreviewPane::FilePreviewPane(GtkWidget* chooser, FilePreviewFactory factory)
    : m_state(std::make_shared<State>()) {
    m_state->factory = std::move(factory);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    m_state->image = gtk_image_new();
    gtk_widget_set_size_request(m_state->image, FILE_PREVIEW_SIZE, FILE_PREVIEW_SIZE);
    m_state->label = gtk_label_new("");
    gtk_label_set_line_wrap(GTK_LABEL(m_state->label), TRUE);
    // Maximum and requested width are equal, so a long line wraps instead of widening the pane.
    gtk_label_set_max_width_chars(GTK_LABEL(m_state->label), LINE_WIDTH_CHARS);
    gtk_label_set_width_chars(GTK_LABEL(m_state->label), LINE_WIDTH_CHARS);
    gtk_box_pack_start(GTK_BOX(box), m_state->image, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), m_state->label, FALSE, FALSE, 0);
    gtk_widget_show_all(box);
    GtkFileChooser* fileChooser = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_preview_widget(fileChooser, box);
    gtk_file_chooser_set_preview_widget_active(fileChooser, TRUE);
    gtk_file_chooser_set_use_preview_label(fileChooser, FALSE);
    // The handler's data lives as long as the chooser, which the toolkit may
    // keep past this pane: it holds a reference of its own.
    g_signal_connect_data(
        chooser, "update-preview", G_CALLBACK(UpdatePreview), new std::shared_ptr<State>(m_state),
        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<State>*>(data); },
        GConnectFlags(0));
}

FilePreviewPane::~FilePreviewPane() {
    // State can outlive the pane through the signal handler and queued results; this flag makes
    // both return before they touch the widgets.
    m_state->open = false;
    if (m_state->current)
        m_state->current->Cancel();
    m_state->current.reset();
}

} // namespace platform
