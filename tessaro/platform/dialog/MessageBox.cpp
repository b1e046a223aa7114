/*
 * Answers message box requests either through an installed hook or through wxMessageBox. One
 * process-wide hook decides which, and it is looked up at each request. ScopedMessageBoxHook swaps
 * that hook in its constructor and puts the earlier one back in its destructor.
 */
#include "platform/dialog/MessageBox.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include <utility>

namespace {

// A function-local static is built on first use, so a hook can be set even during static
// initialisation elsewhere.
MessageBoxHook& CurrentHook() {
    static MessageBoxHook hook;
    return hook;
}

long StyleFor(const MessageBoxRequest& request) {
    long style = 0;
    switch (request.buttons) {
    case MessageBoxButtons::Ok:
        style |= wxOK;
        break;
    case MessageBoxButtons::OkCancel:
        style |= wxOK | wxCANCEL;
        break;
    case MessageBoxButtons::YesNo:
        style |= wxYES_NO;
        break;
    }
    switch (request.icon) {
    case MessageBoxIcon::None:
        style |= wxICON_NONE;
        break;
    case MessageBoxIcon::Information:
        style |= wxICON_INFORMATION;
        break;
    case MessageBoxIcon::Warning:
        style |= wxICON_WARNING;
        break;
    case MessageBoxIcon::Error:
        style |= wxICON_ERROR;
        break;
    }
    return style;
}

} // namespace

MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& request) {
    if (const MessageBoxHook& hook = CurrentHook()) {
        return hook(request);
    }
    wxString caption = wxString::FromUTF8(request.caption);
    // wxTheApp is null before the application object exists; the caption then stays empty.
    if (caption.empty() && wxTheApp != nullptr) {
        caption = wxTheApp->GetAppDisplayName();
    }
    switch (wxMessageBox(wxString::FromUTF8(request.text), caption, StyleFor(request))) {
    case wxYES:
        return MessageBoxAnswer::Yes;
    case wxNO:
        return MessageBoxAnswer::No;
    case wxCANCEL:
        return MessageBoxAnswer::Cancel;
    // Covers wxOK and also whatever else the call may return.
    default:
        return MessageBoxAnswer::Ok;
    }
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
    return std::exchange(CurrentHook(), std::move(hook));
}

ScopedMessageBoxHook::ScopedMessageBoxHook(MessageBoxHook hook)
    : m_previous(SetMessageBoxHook(std::move(hook))) {}

ScopedMessageBoxHook::~ScopedMessageBoxHook() {
    // Nested scopes must end in reverse order, or an outer hook is replaced too early. Restoring
    // an empty hook brings real boxes back.
    SetMessageBoxHook(std::move(m_previous));
}
