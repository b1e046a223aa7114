/*
 * Hands a list of lines to one of three outlets. ShowList tries the test hook first, then the
 * installed presenter, then standard error, and stops at the first one present. The hook and the
 * presenter are process-wide handlers that the two setters replace, so a presenter must be
 * installed before the first list that should appear in a window. That window is modal, so
 * ShowList returns once it has closed.
 */
#include "form/ListWindow.h"

#include "form/Screenshot.h"
#include "platform/Text.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <iostream>
#include <utility>

namespace {

// The static is built on the first call, so a handler can be set at any time. An empty handler
// tests false, which is how ShowList sees that none is installed.
ListHandler& Presenter() {
    static ListHandler presenter;
    return presenter;
}

ListHandler& Hook() {
    static ListHandler hook;
    return hook;
}

void ShowListWindow(const ListRequest& aRequest, const wxString& aScreenshotFile) {
    constexpr int LIST_WIDTH = 720;
    constexpr int LIST_HEIGHT = 320;
    constexpr int BORDER = 10;
    // The dialog lives on the stack and destroys its child controls and sizer with itself, so the
    // plain new calls below need no delete. wxTheApp is dereferenced here, so the application
    // object must already exist.
    wxDialog window(wxTheApp->GetTopWindow(), wxID_ANY, wxString(aRequest.caption.c_str()),
                    wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(&window, wxID_ANY, wxString(aRequest.heading.c_str()));
    heading->Wrap(LIST_WIDTH);
    column->Add(heading, 0, wxALL, BORDER);
    // One paragraph a line, wrapped to the window: a problem names its file,
    // line and text and what to write, and is read whole; the text can be
    // copied.
    wxString text;
    // The newline goes before every line but the first: "a" and "b" become two bulleted paragraphs
    // with no empty one at the end.
    for (const std::wstring& line : aRequest.lines)
        text += (text.empty() ? L"" : L"\n") + wxString(L"\u2022 ") + wxString(line.c_str());
    column->Add(new wxTextCtrl(&window, wxID_ANY, text, wxDefaultPosition,
                               wxSize(LIST_WIDTH, LIST_HEIGHT),
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP),
                1, wxEXPAND | wxLEFT | wxRIGHT, BORDER);
    column->Add(window.CreateButtonSizer(wxOK), 0, wxALIGN_RIGHT | wxALL, BORDER);
    window.SetSizerAndFit(column);
    window.Centre(wxBOTH);
    // Declared outside the if so that it lives until ShowModal returns; a timer destroyed earlier
    // would never fire.
    wxTimer screenshot;
    if (!aScreenshotFile.empty()) {
        // Give the window system a moment to map and paint the window.
        screenshot.Bind(wxEVT_TIMER, [&window, &aScreenshotFile](wxTimerEvent&) {
            window.Update();
            SaveClientArea(window, aScreenshotFile);
            window.EndModal(wxID_OK);
        });
        // Started before ShowModal, which blocks; the modal loop delivers the event.
        screenshot.StartOnce(500);
    }
    window.ShowModal();
}

} // namespace

void ShowList(const ListRequest& aRequest) {
    if (Hook()) {
        Hook()(aRequest);
        return;
    }
    if (Presenter()) {
        Presenter()(aRequest);
        return;
    }
    std::cerr << "clean: " << winepfx::WideToUtf8(aRequest.heading) << '\n';
    for (const std::wstring& line : aRequest.lines)
        std::cerr << "  " << winepfx::WideToUtf8(line) << '\n';
}

void InstallListPresenter(const wxString& aScreenshotFile) {
    // The file name is captured by copy because the handler outlives this call's argument.
    Presenter() = [aScreenshotFile](const ListRequest& aRequest) {
        ShowListWindow(aRequest, aScreenshotFile);
    };
}

void SetListHook(ListHandler aHook) {
    Hook() = std::move(aHook);
}
