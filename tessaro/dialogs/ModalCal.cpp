/*
 * Lets the operator edit the unit sizes and the work area's Y size, with one row of controls for
 * each unit. Row k ties together the control numbers, the members and the run settings at index k.
 * The constructor copies the settings into the members, DoDataExchange carries them to and from
 * the controls, and OnCancel writes the list selections back, since the "OK" button carries
 * IDCANCEL. The lengths and the total are only displayed from the settings; nothing here stores
 * them back.
 */
#include "dialogs/ModalCal.h"

#include <string>

namespace {

// The factory sizes printed on the machine next to each unit.
constexpr const char* DEFAULT_SIZE_TEXT[UNIT_COUNT] = {"2 mm", "2 mm", "3 mm", "3 mm", "4 mm",
                                                       "5 mm", "2 mm", "3 mm", "4 mm", "5 mm"};

// The position in this list is the value kept in g_unitSize, so " 3  mm" is stored as 2.
// Reordering or inserting items changes the meaning of sizes already set.
const std::vector<std::string> SIZE_ITEMS = {
    "1.2mm", " 2  mm", " 3  mm", " 4 mm", " 5 mm              ", " None"};
// As with the sizes, the position is what gets stored: "400 mm" is index 2 in g_workAreaYIndex.
const std::vector<std::string> kYSizeItems = {
    "300 mm", "350 mm", "400 mm", "450 mm", "500 mm             ", "Free Size"};

// Row k starts at 25 + 12 * k, so the tenth row starts at 133 and its 11-unit boxes end at 144,
// just above the total length box at 147. A larger step or another unit would run into the
// controls below.
constexpr int PREFS_FIRST_ROW_Y = 25;
constexpr int PREFS_ROW_STEP = 12;

} // namespace

DialogTemplate CModalCal::MakeTemplate() {
    DialogTemplate t;
    t.templateId = IDD;
    t.titleBar = false;
    t.fontFace = "System";
    t.fontPoints = 10;
    t.width = 134;
    t.height = 237;
    t.controls = {
        StaticText("System Preferences ", {35, 1, 73, 12}, STYLE_CENTRED),
        StaticText("No", {10, 15, 12, 8}),
        StaticText("Default ", {29, 15, 28, 8}),
        StaticText("Unit", {67, 15, 20, 8}),
        StaticText("Length(Cm)", {94, 15, 38, 8}),
    };
    for (int k = 0; k < UNIT_COUNT; ++k) {
        const int y = PREFS_FIRST_ROW_Y + PREFS_ROW_STEP * k;
        // Units are numbered from 1 on screen but from 0 in the arrays.
        t.controls.push_back(StaticText(std::to_string(k + 1), {10, y + 2, 12, 8}));
        t.controls.push_back(StaticText(DEFAULT_SIZE_TEXT[k], {25, y, 28, 11},
                                        STYLE_CENTRED | STYLE_BORDERED | STYLE_SUNKEN));
        t.controls.push_back(ComboBox(SIZE_COMBO_IDS[k], SIZE_ITEMS, {57, y, 37, 70}));
        t.controls.push_back(
            EditBox(LENGTH_BOX_IDS[k], {99, y, 26, 11}, STYLE_RIGHT_ALIGNED | STYLE_BORDERED));
    }
    const std::vector<ControlTemplate> rest = {
        StaticText("Total Length (Cm)", {51, 148, 47, 8}),
        EditBox(IDC_TOTAL_LENGTH, {99, 147, 26, 12}, STYLE_RIGHT_ALIGNED | STYLE_BORDERED),
        StaticText("Work area Y Size setting", {24, 163, 81, 12}, STYLE_CENTRED),
        StaticText("X Size", {24, 178, 28, 8}),
        StaticText("340mm", {64, 176, 43, 12}, STYLE_CENTRED | STYLE_BORDERED),
        StaticText("Y Size", {23, 190, 28, 8}),
        ComboBox(IDC_Y_SIZE, kYSizeItems, {64, 189, 44, 70}),
        PushButton(IDC_OK, "OK", {30, 207, 69, 23}),
    };
    t.controls.insert(t.controls.end(), rest.begin(), rest.end());
    return t;
}

CModalCal::CModalCal(wxWindow* pParent)
    : DialogBase(MakeTemplate(), pParent), m_nYSize(g_workAreaYIndex), m_nTotal(g_tapeLengthTotal) {
    for (int k = 0; k < UNIT_COUNT; ++k) {
        m_nSize[k] = g_unitSize[k];
        m_nLength[k] = g_tapeLength[k];
    }
}

void CModalCal::DoDataExchange(DataExchange& dx) {
    // Attaches each list to its member first; OnCancel later asks these members for their
    // selection directly.
    for (int k = 0; k < UNIT_COUNT; ++k) {
        dx.Control(SIZE_COMBO_IDS[k], m_cbSize[k]);
    }
    dx.Control(IDC_Y_SIZE, m_cbYSize);
    for (int k = 0; k < UNIT_COUNT; ++k) {
        dx.ComboIndex(SIZE_COMBO_IDS[k], m_nSize[k]);
    }
    dx.ComboIndex(IDC_Y_SIZE, m_nYSize);
    for (int k = 0; k < UNIT_COUNT; ++k) {
        dx.Text(LENGTH_BOX_IDS[k], m_nLength[k]);
    }
    dx.Text(IDC_TOTAL_LENGTH, m_nTotal);
}

void CModalCal::OnCancel() {
    DialogBase::OnCancel();
    UpdateData(true);
    // A list without a selection (a stored index it does not offer) leaves
    // that setting as it was: the operator made no choice there.
    for (int k = 0; k < UNIT_COUNT; ++k) {
        // The selection is taken from the list itself and not from m_nSize, so "nothing selected"
        // shows up as a negative number and can be told apart from a real choice.
        const int selection = m_cbSize[k].GetCurSel();
        if (selection >= 0) {
            g_unitSize[k] = selection;
        }
    }
    const int ySelection = m_cbYSize.GetCurSel();
    if (ySelection >= 0) {
        g_workAreaYIndex = ySelection;
    }
    // The call is given no Y size, only the context, so the new index must already be in
    // g_workAreaYIndex when it runs.
    DeriveWorkAreaYLimit(YLimitContext::Preferences);
    UpdateData(false);
}
