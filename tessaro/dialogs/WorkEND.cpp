/*
 * Announces the end of a transfer and records in g_stopChoice how the operator closed the dialog,
 * before the base class ends it.
 */
#include "dialogs/WorkEND.h"

#include "run/RunSettings.h"

DialogTemplate CWorkEND::MakeTemplate() {
    DialogTemplate t;
    t.templateId = IDD;
    t.titleBar = false;
    t.fontFace = "System";
    t.fontPoints = 10;
    t.width = 168;
    t.height = 73;
    t.controls = {
        StaticText("Transfer completed", {50, 4, 70, 9}),
        PushButton(IDC_EXIT, "EXIT", {39, 32, 89, 26}),
    };
    return t;
}

CWorkEND::CWorkEND(wxWindow* pParent) : DialogBase(MakeTemplate(), pParent) {}

bool CWorkEND::OnCommand(int id) {
    if (id == IDC_EXIT) {
        OnExit();
        return true;
    }
    return DialogBase::OnCommand(id);
}

void CWorkEND::OnExit() {
    g_stopChoice = STOP_END;
    // Calls the base class directly: this class's own OnCancel would overwrite the choice with
    // STOP_RUN_AGAIN.
    DialogBase::OnCancel();
}

void CWorkEND::OnCancel() {
    g_stopChoice = STOP_RUN_AGAIN;
    DialogBase::OnCancel();
}
