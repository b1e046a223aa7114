/*
 * Asks the user for a file name through the toolkit's dialog, or through a hook when one is
 * installed. Both public choosers build a request and pass it to Run, so a single hook answers
 * open and save alike, and no window appears then. The hook is shared by the whole process.
 */
#include "FileOpenDialog.h"

#include <wx/filedlg.h>

namespace platform {

namespace {

// Empty means that the real dialog is shown.
FileDialogHook g_hook;

std::optional<std::string> Run(wxWindow* parent, const FileDialogRequest& request) {
    if (g_hook)
        return g_hook(request);
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    long style = save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    wxFileDialog dialog(parent, save ? "Save As" : "Open", wxString(),
                        wxString::FromUTF8(request.defaultName), wxString::FromUTF8(request.filter),
                        style);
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

// Puts back the hook found at construction, so nested scopes must end in reverse order.
ScopedFileDialogHook::~ScopedFileDialogHook() {
    SetFileDialogHook(std::move(m_previous));
}

} // namespace platform
