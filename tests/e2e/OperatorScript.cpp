/*
 * Plays the operator by hooking modal dialogs, message boxes and wait notices for as long as an
 * OperatorScript lives. A modal dialog arrives in Answer, which records its kind and runs the
 * oldest action queued for that kind, or a default answer if the queue is empty. The constructor
 * keeps the hooks it replaces and the destructor puts them back, so scripts that overlap must be
 * destroyed in reverse order of creation.
 */
#include "OperatorScript.h"

#include "dialogs/CommunicatorERROR.h"
#include "dialogs/Designed_INIT.h"
#include "dialogs/ModalCal.h"
#include "dialogs/RepeatSet.h"
#include "dialogs/WorkEND.h"

#include <algorithm>

namespace e2e {

namespace {

DialogKind KindOf(DialogBase& dialog) {
    if (dynamic_cast<CDesigned_INIT*>(&dialog))
        return DialogKind::Setup;
    if (dynamic_cast<CModalCal*>(&dialog))
        return DialogKind::Preferences;
    if (dynamic_cast<CRepeatSet*>(&dialog))
        return DialogKind::Repeat;
    if (dynamic_cast<CWorkEND*>(&dialog))
        return DialogKind::WorkEnd;
    if (dynamic_cast<CCommunicatorERROR*>(&dialog))
        return DialogKind::CommError;
    return DialogKind::Other;
}

// What ends the work when the script has nothing more to say.
void DefaultAnswer(DialogKind kind, DialogBase& dialog) {
    switch (kind) {
    case DialogKind::Setup:
        dialog.PressButton(CDesigned_INIT::IDC_EXIT);
        break;
    case DialogKind::WorkEnd:
        dialog.PressButton(CWorkEND::IDC_EXIT);
        break;
    case DialogKind::CommError:
        // Restart brings the set-up dialog back, and that dialog's own default, EXIT, then ends
        // the work.
        dialog.PressButton(CCommunicatorERROR::IDC_RESTART);
        break;
    default:
        dialog.PressEscape();
        break;
    }
}

} // namespace

OperatorScript::OperatorScript() {
    // The hooks capture this, so the script must stay where it was built until its destructor has
    // run.
    m_previousModal = DialogBase::SetModalHook([this](DialogBase& dialog) { Answer(dialog); });
    m_previousBox = SetMessageBoxHook([this](const MessageBoxRequest& request) {
        messageBoxes.push_back(request.text);
        return MessageBoxAnswer::Ok;
    });
    m_previousNotice = platform::WaitNotice::SetHook([this](platform::WaitNotice& notice) {
        notices.push_back(notice.Text());
        if (m_abortOnNotice)
            notice.Press();
    });
}

OperatorScript::~OperatorScript() {
    DialogBase::SetModalHook(std::move(m_previousModal));
    SetMessageBoxHook(std::move(m_previousBox));
    platform::WaitNotice::SetHook(std::move(m_previousNotice));
}

OperatorScript& OperatorScript::On(DialogKind kind, DialogAction action) {
    // The enum value is the index, so m_queues needs one slot per DialogKind: six, with Other at
    // 5.
    m_queues[static_cast<int>(kind)].push_back(std::move(action));
    return *this;
}

OperatorScript& OperatorScript::Setup(int buttonId) {
    return On(DialogKind::Setup, Press(buttonId));
}

int OperatorScript::Count(DialogKind kind) const {
    return static_cast<int>(std::count(shown.begin(), shown.end(), kind));
}

void OperatorScript::Answer(DialogBase& dialog) {
    const DialogKind kind = KindOf(dialog);
    shown.push_back(kind);
    if (kind == DialogKind::CommError)
        commErrorTexts.push_back(dialog.GetControlText(CCommunicatorERROR::IDC_ERROR_CODE) + "|" +
                                 dialog.GetControlText(CCommunicatorERROR::IDC_LINE1) + "|" +
                                 dialog.GetControlText(CCommunicatorERROR::IDC_LINE2));
    auto& queue = m_queues[static_cast<int>(kind)];
    if (queue.empty()) {
        DefaultAnswer(kind, dialog);
        return;
    }
    // The action leaves the queue before it runs, so a dialog of the same kind opened from inside
    // it gets the next action and not this one again.
    DialogAction action = std::move(queue.front());
    queue.pop_front();
    action(dialog);
    // An action may only change controls and press nothing that closes the dialog; the default
    // answer then ends it, so the modal loop can return.
    if (!dialog.HasEnded())
        DefaultAnswer(kind, dialog);
}

DialogAction Press(int id) {
    return [id](DialogBase& dialog) { dialog.PressButton(id); };
}

DialogAction Escape() {
    return [](DialogBase& dialog) { dialog.PressEscape(); };
}

} // namespace e2e
