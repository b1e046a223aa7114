/*
 * Shows a communication error and records in g_stopChoice whether the operator wants to run again
 * or end. The error code and lines are copied from the globals on construction, so these must be
 * set before the dialog is built. Both ways out close through DialogBase::OnCancel, so callers
 * tell them apart by g_stopChoice.
 */
#include "dialogs/CommunicatorERROR.h"

#include "run/RunSettings.h"

DialogTemplate CCommunicatorERROR::MakeTemplate() {
    DialogTemplate t;
    t.templateId = IDD;
    t.titleBar = false;
    t.fontFace = "System";
    t.fontPoints = 10;
    t.width = 195;
    t.height = 101;
    t.controls = {
        StaticText("Communicator Error !!", {57, 4, 74, 9}),
        StaticText("Error Code", {38, 21, 39, 10}),
        EditBox(IDC_ERROR_CODE, {85, 20, 62, 12}, STYLE_READ_ONLY | STYLE_CENTRED | STYLE_BORDERED),
        EditBox(IDC_LINE1, {13, 37, 169, 12}, STYLE_READ_ONLY | STYLE_CENTRED),
        EditBox(IDC_LINE2, {13, 48, 169, 12}, STYLE_READ_ONLY | STYLE_CENTRED),
        PushButton(IDC_RESTART, "Restart", {100, 63, 79, 31}),
        PushButton(IDC_CANCEL_BUTTON, "Cancel", {16, 63, 79, 31}),
    };
    return t;
}

CCommunicatorERROR::CCommunicatorERROR(wxWindow* pParent)
    : DialogBase(MakeTemplate(), pParent), m_nErrorCode(g_commErrorCode),
      m_strLine1(g_commErrorLine1), m_strLine2(g_commErrorLine2) {}

void CCommunicatorERROR::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_ERROR_CODE, m_nErrorCode);
    dx.Text(IDC_LINE1, m_strLine1);
    dx.Text(IDC_LINE2, m_strLine2);
}

bool CCommunicatorERROR::OnCommand(int id) {
    if (id == IDC_RESTART) {
        OnRestart();
        return true;
    }
    return DialogBase::OnCommand(id);
}

// Calls the base class's OnCancel by name, because the override below would overwrite the choice
// with STOP_END.
void CCommunicatorERROR::OnRestart() {
    g_stopChoice = STOP_RUN_AGAIN;
    DialogBase::OnCancel();
}

void CCommunicatorERROR::OnCancel() {
    g_stopChoice = STOP_END;
    DialogBase::OnCancel();
}
