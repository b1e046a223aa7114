/*
 * Builds the design set-up dialog and turns its buttons into values of g_setupAction. The
 * constructor copies unit 1's size and the four switches from the run settings into members, which
 * DoDataExchange moves to and from the controls. A switch goes back to the settings the moment its
 * box is clicked, by flipping the global, whereas the unit size goes back when the dialog closes
 * through OnCancel. The other closing buttons go through CloseWithAction, which leaves the unit
 * size setting as it was.
 */
#include "dialogs/Designed_INIT.h"

#include "run/RunSettings.h"

#include <utility>

namespace {

// Any value but 1 counts as off, as in the constructor's tests: a stored 2 shows an unchecked box,
// and the first click stores 1, so box and setting agree.
int Flip(int value) {
    return value == 1 ? 0 : 1;
}

} // namespace

DialogTemplate CDesigned_INIT::MakeTemplate() {
    DialogTemplate t;
    t.templateId = IDD;
    t.titleBar = false;
    t.fontFace = "System";
    t.fontPoints = 10;
    t.width = 151;
    t.height = 174;
    // An item's position in the unit size list is the value stored in g_unitSize[0], from 0 for
    // 1.2mm to 4 for 5mm, so reordering the items changes what a stored size means.
    t.controls = {
        StaticText("Design set up", {53, 4, 49, 9}),
        StaticText("Color/Unit Change", {14, 18, 60, 9}),
        ComboBox(IDC_UNIT_SIZE, {"1.2mm", "  2 mm", "  3 mm", "  4 mm", "  5mm"}, {82, 17, 51, 62}),
        PushButton(IDC_MACHINE_SETTING, "Machine setting", {7, 32, 68, 21}),
        PushButton(IDC_REPEAT_SETTING, "Repeat setting", {7, 56, 68, 21}),
        PushButton(IDC_TRACE, "Trace", {7, 80, 68, 21}),
        GroupBox(" Auto Frame Positioning", {5, 106, 82, 36}),
        PushButton(IDC_MIDDLE, "Middle", {12, 116, 34, 21}),
        PushButton(IDC_EDGE, "Edge", {50, 116, 34, 21}),
        GroupBox("On/Off Set", {91, 36, 52, 106}),
        CheckBox(IDC_COLOR_STOP, "Color-Stop", {96, 47, 43, 14}),
        CheckBox(IDC_T_SENSOR, "T-Sensor", {96, 70, 42, 12}),
        CheckBox(IDC_OFFSET, "Offset", {96, 92, 35, 14}),
        CheckBox(IDC_SIMULATION, "&Simulation", {96, 115, 44, 16}),
        PushButton(IDC_EXIT, "EXIT", {12, 147, 60, 21}),
        PushButton(IDC_SEND, "SEND", {79, 147, 60, 21}),
    };
    return t;
}

CDesigned_INIT::CDesigned_INIT(std::string repeatRefusal, wxWindow* pParent)
    : DialogBase(MakeTemplate(), pParent), m_nUnitSize(g_unitSize[0]),
      m_bColorStop(g_colorStop == 1 ? 1 : 0), m_bOffset(g_offsetOn == 1 ? 1 : 0),
      m_bTSensor(g_tSensor == 1 ? 1 : 0), m_bSimulation(g_simulation == 1 ? 1 : 0),
      m_strRepeatRefusal(std::move(repeatRefusal)) {}

void CDesigned_INIT::DoDataExchange(DataExchange& dx) {
    dx.Control(IDC_UNIT_SIZE, m_cbUnit);
    dx.ComboIndex(IDC_UNIT_SIZE, m_nUnitSize);
    dx.Check(IDC_COLOR_STOP, m_bColorStop);
    dx.Check(IDC_OFFSET, m_bOffset);
    dx.Check(IDC_T_SENSOR, m_bTSensor);
    dx.Check(IDC_SIMULATION, m_bSimulation);
}

// Unit 1 sized None is not among the template's sizes: the list shows it as
// a last item, so that an empty field does not look like a fault.
bool CDesigned_INIT::OnInitDialog() {
    DialogBase::OnInitDialog();
    // The added item must land at index SIZE_NONE, because the index itself is the size; a list of
    // any other length is left alone.
    if (m_nUnitSize == SIZE_NONE && m_cbUnit.IsBound() && m_cbUnit.GetCount() == SIZE_NONE &&
        m_cbUnit.AddItem(UNIT_SIZE_NONE_ITEM) == SIZE_NONE)
        m_cbUnit.SetCurSel(SIZE_NONE);
    // Not offered and then refused: the button says why it cannot be used.
    if (!m_strRepeatRefusal.empty()) {
        EnableControl(IDC_REPEAT_SETTING, false);
        SetControlToolTip(IDC_REPEAT_SETTING, m_strRepeatRefusal);
    }
    return true;
}

// SEND has no case here: its id is IDCANCEL, which goes to the base class with the other unlisted
// ids.
bool CDesigned_INIT::OnCommand(int id) {
    switch (id) {
    case IDC_EXIT:
        OnExit();
        return true;
    case IDC_EDGE:
        OnEdge();
        return true;
    case IDC_MIDDLE:
        OnMiddle();
        return true;
    case IDC_TRACE:
        OnTrace();
        return true;
    case IDC_REPEAT_SETTING:
        OnRepeatSetting();
        return true;
    case IDC_MACHINE_SETTING:
        OnMachineSetting();
        return true;
    case IDC_OFFSET:
        OnOffset();
        return true;
    case IDC_COLOR_STOP:
        OnColorStop();
        return true;
    case IDC_T_SENSOR:
        OnTSensor();
        return true;
    case IDC_SIMULATION:
        OnSimulation();
        return true;
    default:
        return DialogBase::OnCommand(id);
    }
}

void CDesigned_INIT::OnCancel() {
    g_setupAction = SETUP_SEND;
    // Reads the controls first, since UpdateData(false) below writes every member back and would
    // otherwise return the boxes to their state at opening.
    UpdateData(true);
    // Without a selection (unit 1 sized None, which the list does not offer)
    // the operator made no choice, so unit 1 keeps its size.
    const int selection = m_cbUnit.GetCurSel();
    if (selection >= 0) {
        g_unitSize[0] = selection;
    }
    UpdateData(false);
    DialogBase::OnCancel();
}

void CDesigned_INIT::CloseWithAction(int action) {
    g_setupAction = action;
    // Names the base class on purpose: the override above would replace the action just stored
    // with SETUP_SEND.
    DialogBase::OnCancel();
}

void CDesigned_INIT::OnExit() {
    CloseWithAction(SETUP_EXIT);
}
void CDesigned_INIT::OnEdge() {
    CloseWithAction(SETUP_EDGE);
}
void CDesigned_INIT::OnMiddle() {
    CloseWithAction(SETUP_MIDDLE);
}
void CDesigned_INIT::OnTrace() {
    CloseWithAction(SETUP_TRACE);
}
void CDesigned_INIT::OnRepeatSetting() {
    CloseWithAction(SETUP_REPEAT);
}
void CDesigned_INIT::OnMachineSetting() {
    CloseWithAction(SETUP_MACHINE);
}

// Changes the setting and not m_bOffset, which catches up at the next UpdateData(true). It must
// run once per click, as a second call undoes the first; the three handlers below work alike.
void CDesigned_INIT::OnOffset() {
    g_offsetOn = Flip(g_offsetOn);
}
void CDesigned_INIT::OnColorStop() {
    g_colorStop = Flip(g_colorStop);
}
void CDesigned_INIT::OnTSensor() {
    g_tSensor = Flip(g_tSensor);
}
void CDesigned_INIT::OnSimulation() {
    g_simulation = Flip(g_simulation);
}
