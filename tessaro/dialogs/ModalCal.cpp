#include "dialogs/ModalCal.h"

#include <string>

namespace {

// The factory sizes printed on the machine next to each unit.
constexpr const char* kDefaultSizeText[UNIT_COUNT] = {"2 mm", "2 mm", "3 mm", "3 mm", "4 mm",
                                                      "5 mm", "2 mm", "3 mm", "4 mm", "5 mm"};

const std::vector<std::string> kSizeItems = {
    "1.2mm", " 2  mm", " 3  mm", " 4 mm", " 5 mm              ", " None"};
const std::vector<std::string> kYSizeItems = {
    "300 mm", "350 mm", "400 mm", "450 mm", "500 mm             ", "Free Size"};

constexpr int kFirstRowY = 25;
constexpr int kRowStep = 12;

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
        StaticText("System Preferences ", {35, 1, 73, 12}, kCentred),
        StaticText("No", {10, 15, 12, 8}),
        StaticText("Default ", {29, 15, 28, 8}),
        StaticText("Unit", {67, 15, 20, 8}),
        StaticText("Length(Cm)", {94, 15, 38, 8}),
    };
    for (int k = 0; k < UNIT_COUNT; ++k) {
        const int y = kFirstRowY + kRowStep * k;
        t.controls.push_back(StaticText(std::to_string(k + 1), {10, y + 2, 12, 8}));
        t.controls.push_back(
            StaticText(kDefaultSizeText[k], {25, y, 28, 11}, kCentred | kBordered | kSunken));
        t.controls.push_back(ComboBox(kSizeComboIds[k], kSizeItems, {57, y, 37, 70}));
        t.controls.push_back(EditBox(kLengthBoxIds[k], {99, y, 26, 11}, kRightAligned | kBordered));
    }
    const std::vector<ControlTemplate> rest = {
        StaticText("Total Length (Cm)", {51, 148, 47, 8}),
        EditBox(IDC_TOTAL_LENGTH, {99, 147, 26, 12}, kRightAligned | kBordered),
        StaticText("Work area Y Size setting", {24, 163, 81, 12}, kCentred),
        StaticText("X Size", {24, 178, 28, 8}),
        StaticText("340mm", {64, 176, 43, 12}, kCentred | kBordered),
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
    for (int k = 0; k < UNIT_COUNT; ++k) {
        dx.Control(kSizeComboIds[k], m_cbSize[k]);
    }
    dx.Control(IDC_Y_SIZE, m_cbYSize);
    for (int k = 0; k < UNIT_COUNT; ++k) {
        dx.ComboIndex(kSizeComboIds[k], m_nSize[k]);
    }
    dx.ComboIndex(IDC_Y_SIZE, m_nYSize);
    for (int k = 0; k < UNIT_COUNT; ++k) {
        dx.Text(kLengthBoxIds[k], m_nLength[k]);
    }
    dx.Text(IDC_TOTAL_LENGTH, m_nTotal);
}

void CModalCal::OnCancel() {
    DialogBase::OnCancel();
    UpdateData(true);
    // A list without a selection (a stored index it does not offer) leaves
    // that setting as it was: the operator made no choice there.
    for (int k = 0; k < UNIT_COUNT; ++k) {
        const int selection = m_cbSize[k].GetCurSel();
        if (selection >= 0) {
            g_unitSize[k] = selection;
        }
    }
    const int ySelection = m_cbYSize.GetCurSel();
    if (ySelection >= 0) {
        g_workAreaYIndex = ySelection;
    }
    DeriveWorkAreaYLimit(YLimitContext::Preferences);
    UpdateData(false);
}
