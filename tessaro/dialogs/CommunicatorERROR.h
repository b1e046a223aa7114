// Communication error dialog (template 147): shows the error code and two
// message lines set by the acknowledgement wait. Reports in g_stopChoice:
// "Restart" 1, "Cancel" and Escape 2.
#pragma once

#include "platform/dialog/DialogBase.h"

#include <string>

class CCommunicatorERROR : public DialogBase {
public:
    enum {
        IDD = 147,
        IDC_ERROR_CODE = 1044,
        IDC_LINE1 = 1045,
        IDC_LINE2 = 1046,
        IDC_RESTART = 5,
        IDC_CANCEL_BUTTON = IDCANCEL,
    };

    explicit CCommunicatorERROR(wxWindow* pParent = nullptr);

    int m_nErrorCode;
    std::string m_strLine1;
    std::string m_strLine2;

    void DoDataExchange(DataExchange& dx) override;
    bool OnCommand(int id) override;
    void OnCancel() override;
    void OnRestart();

    static DialogTemplate MakeTemplate();
};
