/*
 * Shows the display settings and stores the chosen monitor type. Values go from the run settings
 * into the members, through DoDataExchange into the controls, and on "Set" the list selection
 * alone goes back into g_monitorType. The resolution box can be read into its member, but OnOK
 * does not store it in the settings.
 */
#include "dialogs/OffsetSet.h"

#include "run/RunSettings.h"

DialogTemplate COffsetSet::MakeTemplate() {
    DialogTemplate t;
    t.templateId = IDD;
    t.titleBar = false;
    t.fontFace = "System";
    t.fontPoints = 10;
    t.width = 161;
    t.height = 97;
    // The order of the monitor items fixes the stored number: "Laptop" is 0, "Desktop" 1 and
    // "Tablet computer" 2.
    t.controls = {
        StaticText("Display Setting", {35, 2, 87, 12}, STYLE_CENTRED),
        StaticText("Resolution", {10, 20, 58, 12}, STYLE_CENTRED),
        EditBox(IDC_RESOLUTION, {70, 21, 68, 12}, STYLE_CENTRED | STYLE_BORDERED),
        StaticText("Monitor Type", {14, 38, 58, 12}, STYLE_CENTRED),
        ComboBox(IDC_MONITOR, {"Laptop", "Desktop", "Tablet computer"}, {70, 38, 70, 43}),
        PushButton(IDC_SET, "Set", {44, 60, 74, 29}, STYLE_DEFAULT),
    };
    return t;
}

COffsetSet::COffsetSet(wxWindow* pParent)
    : DialogBase(MakeTemplate(), pParent), m_strResolution(g_strResolution),
      m_nMonitorType(g_monitorType) {}

void COffsetSet::DoDataExchange(DataExchange& dx) {
    dx.Control(IDC_MONITOR, m_cbMonitor);
    dx.Text(IDC_RESOLUTION, m_strResolution);
    dx.ComboIndex(IDC_MONITOR, m_nMonitorType);
}

void COffsetSet::OnOK() {
    UpdateData(true);
    // A list opened without a selection (a stored type it does not offer)
    // keeps the type as it was until the operator picks one.
    const int selection = m_cbMonitor.GetCurSel();
    if (selection >= 0) {
        g_monitorType = selection;
    }
    UpdateData(false);
    EndDialog(IDOK);
}
