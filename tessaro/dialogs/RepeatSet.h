// Design Repetition Setting dialog (template 142): copies of the design along
// X and Y and the gaps between them, with an immediate fit check against the
// work area. Building the repeated design is the run control's repeat step.
#pragma once

#include "platform/dialog/DialogBase.h"

#include <string>

class CRepeatSet : public DialogBase {
public:
    enum {
        IDD = 142,
        IDC_COUNT_X = 1003,
        IDC_COUNT_Y = 1005,
        IDC_TOTAL = 1006,
        IDC_X_BUTTON_1 = 1020, // "1" .. "8" of the X row: 1020 .. 1027
        IDC_Y_BUTTON_1 = 1028, // "1" .. "8" of the Y row: 1028 .. 1035
        IDC_INTERVAL_X = 1036,
        IDC_INTERVAL_Y = 1037,
        IDC_FIT = 1055,
        IDC_OK = IDCANCEL,
    };
    static constexpr int REPEAT_MAX_COUNT = 8;

    explicit CRepeatSet(wxWindow* pParent = nullptr);

    ComboBoxControl m_cbIntervalX;
    ComboBoxControl m_cbIntervalY;
    int m_nCountX;
    int m_nCountY;
    int m_nTotal;
    int m_nIntervalX;
    int m_nIntervalY;
    std::string m_strFit;

    void DoDataExchange(DataExchange& dx) override;
    bool OnCommand(int id) override;
    // "OK" and Escape: store the two interval selections.
    void OnCancel() override;

    // Arrangement buttons: count 1..8.
    void OnArrangeX(int count);
    void OnArrangeY(int count);

    // Checks g_repeatCountX x g_repeatCountY against the work area; sets
    // g_repeatTotalX/Y, m_nTotal and m_strFit, and drops an arrangement that
    // does not fit back to 1 x 1.
    void CheckFit();

    static DialogTemplate MakeTemplate();
};
