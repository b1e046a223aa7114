/*
 * Runs one design load with nobody at the screen: scoped hooks take the place of the file dialog,
 * the modal dialogs and the message boxes, and then the view's own load command is called. The
 * hooks have to stand before that call, since the dialogs come up inside it. What the message hook
 * could not leave to the script decides the result.
 */
#include "harness/ScriptedLoad.h"

#include "harness/Harness.h"
#include "platform/dialog/DialogBase.h"
#include "platform/window/FileOpenDialog.h"
#include "shell/TessaroView.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

MessageBoxAnswer CautiousAnswer(MessageBoxButtons buttons) {
    switch (buttons) {
    case MessageBoxButtons::OkCancel:
        return MessageBoxAnswer::Cancel;
    case MessageBoxButtons::YesNo:
        return MessageBoxAnswer::No;
    case MessageBoxButtons::Ok:
        break;
    }
    return MessageBoxAnswer::Ok;
}

} // namespace

bool RunDesignLoad(Harness& harness, const LoadScript& script) {
    bool unanswered = false;
    const std::string design = harness.design.string();
    platform::ScopedFileDialogHook file(
        [&](const platform::FileDialogRequest&) { return std::optional<std::string>(design); });
    ScopedModalHook dialogs([&](DialogBase& dialog) {
        if (script.answerDialog)
            script.answerDialog(dialog);
        else
            dialog.PressEscape();
    });
    ScopedMessageBoxHook messages([&](const MessageBoxRequest& request) {
        if (script.answerMessage)
            return script.answerMessage(request);
        std::fprintf(stderr, "tessaro-harness: the program says: %s\n", request.text.c_str());
        // A notice (where the original was kept, say) is part of a good load.
        if (request.icon == MessageBoxIcon::Information && request.buttons == MessageBoxButtons::Ok)
            return MessageBoxAnswer::Ok;
        // A box the script answers returns before this line, so only a box left to the fallback,
        // other than a plain notice, turns the result false.
        unanswered = true;
        return CautiousAnswer(request.buttons);
    });
    harness.view.OnDesignLoad();
    return !unanswered;
}
