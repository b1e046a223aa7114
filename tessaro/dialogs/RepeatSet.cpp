/*
 * Lets the operator set how often the design repeats along each axis and tells at once whether the
 * result fits. A numbered button reaches OnArrangeX or OnArrangeY through OnCommand, which stores
 * the count in the run settings straight away, runs CheckFit and refreshes the controls. The
 * interval selections are stored only in OnCancel, which "OK" reaches because it carries IDCANCEL.
 * The counts are set by the buttons; numbers typed into the count boxes do not reach the settings.
 */
#include "dialogs/RepeatSet.h"

#include "run/RepeatFit.h"
#include "run/RunSettings.h"

#include <string>

namespace {

// Left edges of the buttons, 16 units apart and shared by both rows. The last button ends at 132 +
// 12 = 144, inside the group box, which ends at 154.
constexpr int ROW_X[CRepeatSet::REPEAT_MAX_COUNT] = {20, 36, 52, 68, 84, 100, 116, 132};

} // namespace

DialogTemplate CRepeatSet::MakeTemplate() {
    DialogTemplate t;
    t.templateId = IDD;
    t.titleBar = false;
    t.fontFace = "System";
    t.fontPoints = 10;
    t.width = 163;
    t.height = 184;
    t.controls.push_back(StaticText("Design Repetition Setting", {40, 2, 88, 12}, STYLE_CENTRED));
    t.controls.push_back(GroupBox("X Axis Arrangement", {10, 18, 144, 33}));
    // The buttons take consecutive numbers from IDC_X_BUTTON_1, which OnCommand relies on to turn
    // a number back into a count.
    for (int i = 0; i < REPEAT_MAX_COUNT; ++i) {
        t.controls.push_back(
            PushButton(IDC_X_BUTTON_1 + i, std::to_string(i + 1), {ROW_X[i], 30, 12, 13}));
    }
    t.controls.push_back(GroupBox("Y Axis Arrangement", {10, 55, 144, 33}));
    for (int i = 0; i < REPEAT_MAX_COUNT; ++i) {
        t.controls.push_back(
            PushButton(IDC_Y_BUTTON_1 + i, std::to_string(i + 1), {ROW_X[i], 67, 12, 13}));
    }
    const std::vector<ControlTemplate> rest = {
        StaticText("X Count", {14, 97, 28, 8}),
        EditBox(IDC_COUNT_X, {46, 96, 23, 12}, STYLE_CENTRED | STYLE_BORDERED),
        StaticText("Y Count", {14, 114, 28, 8}),
        EditBox(IDC_COUNT_Y, {46, 113, 23, 12}, STYLE_CENTRED | STYLE_BORDERED),
        StaticText("Total", {14, 130, 28, 8}),
        EditBox(IDC_TOTAL, {46, 129, 23, 12}, STYLE_CENTRED | STYLE_BORDERED),
        StaticText("X Interval", {77, 98, 34, 8}),
        ComboBox(IDC_INTERVAL_X, {" 5  mm", "10 mm", "15 mm", "20 mm", "30 mm", "50 mm"},
                 {112, 96, 39, 78}),
        StaticText("Y Interval", {77, 115, 34, 8}),
        ComboBox(IDC_INTERVAL_Y, {" 5 mm", "10 mm", "15 mm", "20 mm", "30 mm", "50 mm"},
                 {112, 114, 39, 72}),
        StaticText("An", {10, 154, 12, 11}),
        EditBox(IDC_FIT, {21, 154, 43, 12}, STYLE_CENTRED | STYLE_READ_ONLY),
        StaticText("size", {67, 154, 17, 11}),
        PushButton(IDC_OK, "OK", {88, 140, 63, 31}),
    };
    t.controls.insert(t.controls.end(), rest.begin(), rest.end());
    return t;
}

CRepeatSet::CRepeatSet(wxWindow* pParent)
    : DialogBase(MakeTemplate(), pParent), m_nCountX(0), m_nCountY(0), m_nTotal(0), m_nIntervalX(0),
      m_nIntervalY(0) {
    // Must run before the counts are copied: a misfit resets the counts in the settings to 1 x 1,
    // and the boxes should then open with those. It also sets the total and the fit text.
    CheckFit();
    m_nCountX = g_repeatCountX;
    m_nCountY = g_repeatCountY;
    m_nIntervalX = g_repeatIntervalXIndex;
    m_nIntervalY = g_repeatIntervalYIndex;
}

void CRepeatSet::DoDataExchange(DataExchange& dx) {
    dx.Control(IDC_INTERVAL_X, m_cbIntervalX);
    dx.Control(IDC_INTERVAL_Y, m_cbIntervalY);
    // The selections come before the number boxes, so a box that cannot be
    // read does not stop them from being taken.
    dx.ComboIndex(IDC_INTERVAL_X, m_nIntervalX);
    dx.ComboIndex(IDC_INTERVAL_Y, m_nIntervalY);
    dx.Text(IDC_COUNT_X, m_nCountX);
    dx.Text(IDC_COUNT_Y, m_nCountY);
    dx.Text(IDC_TOTAL, m_nTotal);
    dx.Text(IDC_FIT, m_strFit);
}

bool CRepeatSet::OnCommand(int id) {
    // The offset from the first button gives the count: 1022 is 1022 - 1020 + 1 = 3 copies along
    // X.
    if (id >= IDC_X_BUTTON_1 && id < IDC_X_BUTTON_1 + REPEAT_MAX_COUNT) {
        OnArrangeX(id - IDC_X_BUTTON_1 + 1);
        return true;
    }
    if (id >= IDC_Y_BUTTON_1 && id < IDC_Y_BUTTON_1 + REPEAT_MAX_COUNT) {
        OnArrangeY(id - IDC_Y_BUTTON_1 + 1);
        return true;
    }
    return DialogBase::OnCommand(id);
}

void CRepeatSet::OnArrangeX(int count) {
    // Takes over what the controls hold now, so an interval just picked is not overwritten by the
    // old member value when the controls are refreshed below.
    UpdateData(true);
    g_repeatCountX = count;
    // The member keeps the count that was pressed even if CheckFit resets the setting, so the box
    // shows the request that was judged.
    m_nCountX = count;
    m_nTotal = g_repeatCountX * g_repeatCountY;
    CheckFit();
    UpdateData(false);
}

void CRepeatSet::OnArrangeY(int count) {
    UpdateData(true);
    g_repeatCountY = count;
    m_nCountY = count;
    m_nTotal = g_repeatCountX * g_repeatCountY;
    CheckFit();
    UpdateData(false);
}

void CRepeatSet::OnCancel() {
    // Brings the members up to date, so the refresh at the end puts back what the operator left in
    // the controls.
    UpdateData(true);
    // A list without a selection leaves its gap as it was.
    const int selectionX = m_cbIntervalX.GetCurSel();
    if (selectionX >= 0) {
        // The index is stored, not the millimetres: "10 mm" is 1 and "50 mm" is 5.
        g_repeatIntervalXIndex = selectionX;
    }
    const int selectionY = m_cbIntervalY.GetCurSel();
    if (selectionY >= 0) {
        g_repeatIntervalYIndex = selectionY;
    }
    DialogBase::OnCancel();
    UpdateData(false);
}

void CRepeatSet::CheckFit() {
    // The counts asked for, before a misfit drops them back to 1 x 1.
    const int total = g_repeatCountX * g_repeatCountY;
    // The check may change the counts, which is why the product was taken first. A fitting 3 x 2
    // shows a total of 6; a misfit shows 0.
    if (CheckRepeatFitOfRunSettings()) {
        m_nTotal = total;
        m_strFit = "appropriate";
    } else {
        m_strFit = "inappropriate";
        m_nTotal = 0;
    }
}
