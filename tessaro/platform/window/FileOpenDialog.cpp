/*
 * Answers a request for a file name either from an installed hook or from a modal toolkit dialog.
 * Both public choosers wrap their arguments in a FileDialogRequest and pass it to Run, which asks
 * g_hook first and otherwise converts the filter and shows the dialog. The hook is one
 * process-wide slot without a lock. ScopedFileDialogHook fills it and puts the earlier hook back
 * at the end of its scope, so overlapping scopes must end in reverse order.
 */
#include "platform/window/FileOpenDialog.h"

#include <wx/filedlg.h>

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

std::optional<std::string> Run(wxWindow* parent, const FileDialogRequest& request) {
    // The hook sees the filter as the caller gave it, before ToolkitFilter changes it.
    if (g_hook)
        return g_hook(request);
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    long style = save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    wxFileDialog dialog(parent, save ? "Save As" : "Open", wxString(),
                        wxString::FromUTF8(request.defaultName),
                        wxString::FromUTF8(ToolkitFilter(request.filter)), style);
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
