/*
 * Drives the dialog that shows the screen resolution and lets the operator pick the monitor type.
 * The globals are set first, then the dialog is built, run through the modal hook and the globals
 * compared. Only the picked type is written back, by "Set" or Enter; Escape drops it.
 */
#include "DialogTestSupport.h"
#include "dialogs/OffsetSet.h"

namespace {

using D = COffsetSet;

class OffsetSetTest : public DialogTest {};

TEST_F(OffsetSetTest, ShowsTheResolutionAndTheMonitorType) {
    // The uneven blanks must reach the box unchanged: the text is shown as it is, not parsed and
    // formatted again.
    g_strResolution = "  1920   *   1080  ";
    g_monitorType = 1;
    D dialog;
    RunDialog(dialog, [](DialogBase& live) {
        EXPECT_EQ(live.GetControlText(D::IDC_RESOLUTION), "  1920   *   1080  ");
        EXPECT_EQ(live.GetComboItems(D::IDC_MONITOR),
                  (std::vector<std::string>{"Laptop", "Desktop", "Tablet computer"}));
        EXPECT_EQ(live.GetComboSelection(D::IDC_MONITOR), 1);
        EXPECT_EQ(live.GetControlText(D::IDC_SET), "Set");
        live.PressEscape();
    });
}

TEST_F(OffsetSetTest, SetAndEnterStoreTheTypeEscapeStoresNothing) {
    struct Case {
        int route; // 0 "Set", 1 Enter, 2 Escape
        std::int32_t expected;
        int result;
    };
    // All routes pick row 2 first. Escape expects 0, the type that ResetRunSettings leaves.
    const Case cases[] = {{0, 2, IDOK}, {1, 2, IDOK}, {2, 0, IDCANCEL}};
    for (const Case& c : cases) {
        ResetRunSettings();
        g_strResolution = std::string("x");
        D dialog;
        const int result = RunDialog(dialog, [&](DialogBase& live) {
            live.SelectComboItem(D::IDC_MONITOR, 2);
            live.SetEditText(D::IDC_RESOLUTION, "typed");
            if (c.route == 0) {
                live.PressButton(D::IDC_SET);
            } else if (c.route == 1) {
                live.PressEnter();
            } else {
                live.PressEscape();
            }
        });
        EXPECT_EQ(g_monitorType, c.expected) << "route " << c.route;
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(g_strResolution, "x") << "typed text is not stored";
    }
}

TEST_F(OffsetSetTest, TypeOutsideTheListOpensEmptyAndSetKeepsIt) {
    // Negative types are values ReadMonitorSettingsFile passes on. No row matches, and "Set"
    // without a selection must not replace the type with a row number.
    g_monitorType = -1;
    D dialog;
    RunDialog(dialog, [](DialogBase& live) {
        EXPECT_EQ(live.GetComboSelection(D::IDC_MONITOR), -1);
        live.PressButton(D::IDC_SET);
    });
    EXPECT_EQ(g_monitorType, -1);
}

} // namespace
