// An operator at the window, scripted: each modal dialog the program opens
// is answered by the next action queued for its kind; a dialog with nothing
// queued gets the answer that ends the work (EXIT, OK), so a test never
// hangs. Message boxes are recorded and answered with OK.
#pragma once

#include "platform/dialog/DialogBase.h"
#include "platform/dialog/MessageBox.h"
#include "platform/window/WaitNotice.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

using DialogAction = std::function<void(DialogBase&)>;

enum class DialogKind { Setup, Preferences, Repeat, WorkEnd, CommError, Other };

class OperatorScript {
public:
    OperatorScript();
    ~OperatorScript();

    // Queues an action for the next dialog of that kind.
    OperatorScript& On(DialogKind kind, DialogAction action);
    // Shorthands for the set-up dialog's buttons.
    OperatorScript& Setup(int buttonId);
    // Presses "Abort run" as soon as the wait notice appears.
    void AbortWhenNoticeShows() { m_abortOnNotice = true; }

    // Dialogs shown so far, in order.
    std::vector<DialogKind> shown;
    std::vector<std::string> messageBoxes;
    std::vector<std::string> notices;
    // The communication error dialog's texts when it was shown.
    std::vector<std::string> commErrorTexts;
    int Count(DialogKind kind) const;

private:
    void Answer(DialogBase& dialog);

    std::deque<DialogAction> m_queues[6];
    bool m_abortOnNotice = false;
    DialogBase::ModalHook m_previousModal;
    MessageBoxHook m_previousBox;
    platform::WaitNotice::Hook m_previousNotice;
};

// Presses a button of the live dialog.
DialogAction Press(int id);
DialogAction Escape();

} // namespace e2e
