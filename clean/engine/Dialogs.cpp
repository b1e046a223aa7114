/*
 * Passes a request to the first handler that is set, the hook before the presenter; both live for
 * the whole process and can be replaced between calls.
 */
#include "engine/Dialogs.h"

#include "platform/Text.h"

#include <iostream>
#include <utility>

namespace {

// A local static is built on first use, before anything can be assigned to it.
DialogHandler& Presenter() {
    static DialogHandler presenter;
    return presenter;
}

DialogHandler& Hook() {
    static DialogHandler hook;
    return hook;
}

} // namespace

DialogAnswer ShowDialog(const DialogRequest& request) {
    if (Hook())
        return Hook()(request);
    if (Presenter())
        return Presenter()(request);
    std::cerr << "clean: " << winepfx::WideToUtf8(request.text) << '\n';
    return request.buttons == DialogButtons::YesNo ? DialogAnswer::No : DialogAnswer::Ok;
}

void SetDialogPresenter(DialogHandler presenter) {
    Presenter() = std::move(presenter);
}

void SetDialogHook(DialogHandler hook) {
    Hook() = std::move(hook);
}
