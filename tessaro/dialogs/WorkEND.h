// End-of-transfer dialog (template 137): "Transfer completed". Reports the
// operator's choice in g_stopChoice: Escape 1 (run again), "EXIT" 2 (end).
#pragma once

#include "platform/dialog/DialogBase.h"

class CWorkEND : public DialogBase {
public:
    enum { IDD = 137, IDC_EXIT = 3 };

    explicit CWorkEND(wxWindow* pParent = nullptr);

    bool OnCommand(int id) override;
    void OnCancel() override;
    void OnExit();

    static DialogTemplate MakeTemplate();
};
