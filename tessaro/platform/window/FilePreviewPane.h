// The preview pane of GTK's file chooser: the highlighted file's picture and
// one line of text. Drawing runs on a thread of its own, so a slow file never
// blocks the chooser; a newer selection cancels the older drawing, and a
// drawing that ends after a newer selection is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

namespace platform {

struct FilePreview {
    std::vector<std::uint8_t> png; // the picture (PNG), empty for none
    std::string line;
};

// One drawing of one file.
class FilePreviewJob {
public:
    virtual ~FilePreviewJob() = default;
    // Runs on the drawing thread.
    virtual FilePreview Draw() = 0;
    // Runs on the user-interface thread while Draw may run: it should end soon.
    virtual void Cancel() = 0;
};

// Makes the drawing of `path` at `size` x `size` pixels.
using FilePreviewFactory =
    std::function<std::shared_ptr<FilePreviewJob>(const std::string& path, int size)>;

// The side of the pane's picture.
inline constexpr int FILE_PREVIEW_SIZE = 256;

// A seam for tests: called on the user-interface thread each time the pane
// shows a finished drawing (the path it belongs to and what it shows).
using FilePreviewShownHook = std::function<void(const std::string& path, const FilePreview& shown)>;
FilePreviewShownHook SetFilePreviewShownHook(FilePreviewShownHook hook);

class FilePreviewPane {
public:
    // Puts the pane into `chooser` (a GtkFileChooser that is not shown yet).
    FilePreviewPane(GtkWidget* chooser, FilePreviewFactory factory);
    // Cancels the drawing in progress; a drawing that ends later is dropped.
    ~FilePreviewPane();
    FilePreviewPane(const FilePreviewPane&) = delete;
    FilePreviewPane& operator=(const FilePreviewPane&) = delete;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace platform
