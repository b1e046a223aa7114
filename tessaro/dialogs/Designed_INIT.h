// Design set-up dialog (template 148): the hub of working with a loaded
// design. It only records the operator's choice in g_setupAction and the
// switches in the run settings; the run control acts on them afterwards.
#pragma once

#include "platform/dialog/DialogBase.h"

#include <string>

// The item the unit size list shows for unit 1 sized None.
inline constexpr const char* UNIT_SIZE_NONE_ITEM = "  None";

class CDesigned_INIT : public DialogBase {
public:
    enum {
        IDD = 148,
        IDC_MACHINE_SETTING = 3,
        IDC_REPEAT_SETTING = 4,
        IDC_MIDDLE = 5,
        IDC_EDGE = 6,
        IDC_TRACE = 7,
        IDC_EXIT = 1010,
        IDC_SEND = IDCANCEL,
        IDC_COLOR_STOP = 1042,
        IDC_UNIT_SIZE = 1045,
        IDC_OFFSET = 1048,
        IDC_T_SENSOR = 1049,
        IDC_SIMULATION = 1051,
    };

    // `repeatRefusal`: why "Repeat setting" cannot be used for this design;
    // the button is then disabled and says why in its tooltip.
    explicit CDesigned_INIT(std::string repeatRefusal = {}, wxWindow* pParent = nullptr);

    ComboBoxControl m_cbUnit;
    int m_nUnitSize;
    int m_bColorStop;
    int m_bOffset;
    int m_bTSensor;
    int m_bSimulation;

    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    // "SEND" and Escape.
    void OnCancel() override;

    void OnExit();
    void OnEdge();
    void OnMiddle();
    void OnTrace();
    void OnRepeatSetting();
    void OnMachineSetting();
    void OnOffset();
    void OnColorStop();
    void OnTSensor();
    void OnSimulation();

    static DialogTemplate MakeTemplate();

private:
    void CloseWithAction(int action);

    std::string m_strRepeatRefusal;
};
