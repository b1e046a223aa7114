/*
 * Routes each message or question of the program to whoever can answer it. ShowDialog asks the
 * hook first, then the presenter, and with neither set writes the text to stderr and picks an
 * answer itself. An empty handler counts as not set.
 */
#include "Dialogs.h"

#include <iostream>
#include <utility>

namespace {

// A static inside the function is built on first use, so a handler can be set even during static
// initialisation.
DialogHandler& Presenter() {
    static DialogHandler presenter;
    return presenter;
}

DialogHandler& Hook() {
    static DialogHandler hook;
    return hook;
}

// Encodes as UTF-8 for stderr: U+20AC becomes the three bytes E2 82 AC.
std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        const auto cp = static_cast<char32_t>(c);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace

DialogAnswer ShowDialog(const DialogRequest& request) {
    if (Hook())
        return Hook()(request);
    if (Presenter())
        return Presenter()(request);
    std::cerr << "clean: " << Narrow(request.text) << '\n';
    // With nobody to ask, a yes/no question is answered No, so nothing goes ahead without consent.
    return request.buttons == DialogButtons::YesNo ? DialogAnswer::No : DialogAnswer::Ok;
}

void SetDialogPresenter(DialogHandler presenter) {
    Presenter() = std::move(presenter);
}

void SetDialogHook(DialogHandler hook) {
    Hook() = std::move(hook);
}
