/*
 * Shows a small window with a text and a button, and records a press as a flag for the waiting
 * code to poll. Show builds the window on first use and afterwards just changes its text; Hide or
 * a forced close drops it, and the next Show builds a new one. m_frame and m_label are set and
 * cleared together, and a non-null m_frame is what counts as shown. The pressed flag survives
 * Hide, so one press holds for the life of the notice.
 */
#include "platform/window/WaitNotice.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <utility>

namespace platform {

namespace {
WaitNotice::Hook g_hook;
}

WaitNotice::WaitNotice(wxWindow* parent, std::string title, std::string buttonText)
    : m_parent(parent), m_title(std::move(title)), m_buttonText(std::move(buttonText)) {}

WaitNotice::~WaitNotice() {
    Hide();
}

void WaitNotice::Show(const std::string& text) {
    // Worked out before m_text and m_frame change, so a reopened notice counts as changed even
    // when its text is the same.
    const bool changed = text != m_text || m_frame == nullptr;
    m_text = text;
    if (m_frame == nullptr) {
        wxWindow* owner = m_parent != nullptr ? wxGetTopLevelParent(m_parent) : nullptr;
        m_frame =
            new wxFrame(owner, wxID_ANY, wxString::FromUTF8(m_title), wxDefaultPosition,
                        wxDefaultSize, wxCAPTION | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT);
        // The panel must stay the frame's first child, since a later text change finds the sizer
        // through it.
        auto* panel = new wxPanel(m_frame);
        m_label = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(m_text));
        auto* button = new wxButton(panel, wxID_ANY, wxString::FromUTF8(m_buttonText));
        // The handlers capture this, so the notice must stay at one address while its window is in
        // use.
        button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Press(); });
        m_frame->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
            if (event.GetKeyCode() == WXK_ESCAPE)
                Press();
            else
                event.Skip();
        });
        // The window manager's close would take the way out with it: the
        // notice stays until its button or Escape is pressed. A close that
        // cannot be refused (the program ends) forgets the window.
        m_frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            if (event.CanVeto()) {
                event.Veto();
                return;
            }
            m_frame->Destroy();
            m_frame = nullptr;
            m_label = nullptr;
        });
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_label, 0, wxALL, 12);
        sizer->Add(button, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM, 12);
        panel->SetSizer(sizer);
        sizer->SetSizeHints(m_frame);
        m_frame->CentreOnParent();
        m_frame->Show();
        button->SetFocus();
    } else if (changed) {
        m_label->SetLabel(wxString::FromUTF8(m_text));
        // A longer text needs a larger window, so the frame is fitted again to the panel's sizer.
        m_frame->GetChildren().front()->GetSizer()->SetSizeHints(m_frame);
    }
    // The hook runs last, when text and window are in place, so it can read the notice or call
    // Press on it. A repeated Show with the same text does not call it.
    if (changed && g_hook)
        g_hook(*this);
}

void WaitNotice::Hide() {
    if (m_frame != nullptr) {
        // Destroy may delete the frame later, from the event loop, so the pointers are cleared
        // here and not used again.
        m_frame->Destroy();
        m_frame = nullptr;
        m_label = nullptr;
    }
}

WaitNotice::Hook WaitNotice::SetHook(Hook hook) {
    Hook previous = std::move(g_hook);
    g_hook = std::move(hook);
    return previous;
}

} // namespace platform
