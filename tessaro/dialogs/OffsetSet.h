// Display Setting dialog (template 144): shows the screen resolution and
// lets the operator choose the monitor type used for drawing.
#pragma once

#include "platform/dialog/DialogBase.h"

#include <string>

class COffsetSet : public DialogBase {
public:
    enum {
        IDD = 144,
        IDC_RESOLUTION = 1003,
        IDC_MONITOR = 1006,
        IDC_SET = IDOK,
    };

    explicit COffsetSet(wxWindow* pParent = nullptr);

    ComboBoxControl m_cbMonitor;
    std::string m_strResolution;
    int m_nMonitorType;

    void DoDataExchange(DataExchange& dx) override;
    // "Set" and Enter: store the chosen monitor type. Escape stores nothing.
    void OnOK() override;

    static DialogTemplate MakeTemplate();
};
