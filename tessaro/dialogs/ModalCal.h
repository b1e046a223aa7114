// System Preferences dialog (template 130): the sequin size of each of the
// ten units, the Y length of the work area, and the tape each unit needs.
#pragma once

#include "platform/dialog/DialogBase.h"
#include "run/RunSettings.h"

class CModalCal : public DialogBase {
public:
    enum {
        IDD = 130,
        IDC_Y_SIZE = 1015,
        IDC_TOTAL_LENGTH = 1025,
        IDC_OK = IDCANCEL,
    };
    // Size combo and length box of unit k at [k - 1].
    static constexpr int SIZE_COMBO_IDS[UNIT_COUNT] = {1001, 1002, 1005, 1006, 1007,
                                                       1008, 1009, 1010, 1011, 1012};
    static constexpr int LENGTH_BOX_IDS[UNIT_COUNT] = {1003, 1016, 1017, 1018, 1019,
                                                       1020, 1021, 1022, 1023, 1024};

    explicit CModalCal(wxWindow* pParent = nullptr);

    ComboBoxControl m_cbSize[UNIT_COUNT];
    ComboBoxControl m_cbYSize;
    int m_nSize[UNIT_COUNT];
    int m_nYSize;
    int m_nLength[UNIT_COUNT];
    int m_nTotal;

    void DoDataExchange(DataExchange& dx) override;
    // "OK" and Escape: store the unit sizes and the Y size, derive the Y limit.
    void OnCancel() override;

    static DialogTemplate MakeTemplate();
};
