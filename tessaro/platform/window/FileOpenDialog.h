// The file-open and file-save dialogs, behind a seam: a test installs a hook
// that sees each request and answers with a path (or nothing, for Cancel)
// instead of showing the dialog.
#pragma once

#include <functional>
#include <optional>
#include <string>

class wxWindow;

namespace platform {

struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    // Filter in the classic form: "All Files (*.*)|*.*|..." (description|pattern pairs).
    std::string filter;
    std::string defaultName;
};

using FileDialogHook = std::function<std::optional<std::string>(const FileDialogRequest&)>;

// The chosen file, or nullopt when the operator cancelled. The dialog fits
// the work area of the screen it opens on.
std::optional<std::string> ChooseFileToOpen(wxWindow* parent, const std::string& filter);
// The chosen file name; an existing file is confirmed before it is chosen.
std::optional<std::string> ChooseFileToSave(wxWindow* parent, const std::string& filter,
                                            const std::string& defaultName);

// Installs a hook (an empty one removes it); returns the previous one.
FileDialogHook SetFileDialogHook(FileDialogHook hook);

class ScopedFileDialogHook {
public:
    explicit ScopedFileDialogHook(FileDialogHook hook);
    ~ScopedFileDialogHook();
    ScopedFileDialogHook(const ScopedFileDialogHook&) = delete;
    ScopedFileDialogHook& operator=(const ScopedFileDialogHook&) = delete;

private:
    FileDialogHook m_previous;
};

} // namespace platform
