/*
 * Drives the design settings dialog by pressing its controls and compares the run-setting globals
 * it reads and writes. Data takes two paths: a switch changes its global at the click, while a
 * chosen size waits in the list until SEND or Escape stores it. The button that ends the dialog
 * leaves a number in g_setupAction. Checks inside the RunDialog callback see the open dialog, and
 * those after it see what closing left behind. Because the globals outlive a dialog, starting
 * values must be in place before each run.
 */
#include "dialogs/Designed_INIT.h"
#include "DialogTestSupport.h"

namespace {

using D = CDesigned_INIT;

class DesignedInitTest : public DialogTest {};

TEST_F(DesignedInitTest, OpensWithTheCurrentSettings) {
    // Index 3 selects the fourth item, "  4 mm". Two switches are on and two off, so a dialog that
    // showed all boxes alike would fail.
    g_unitSize[0] = 3;
    g_colorStop = 1;
    g_offsetOn = 0;
    g_tSensor = 0;
    g_simulation = 1;
    D dialog;
    RunDialog(dialog, [](DialogBase& live) {
        EXPECT_EQ(live.GetComboItems(D::IDC_UNIT_SIZE),
                  (std::vector<std::string>{"1.2mm", "  2 mm", "  3 mm", "  4 mm", "  5mm"}));
        EXPECT_EQ(live.GetComboSelection(D::IDC_UNIT_SIZE), 3);
        EXPECT_TRUE(live.GetCheck(D::IDC_COLOR_STOP));
        EXPECT_FALSE(live.GetCheck(D::IDC_OFFSET));
        EXPECT_FALSE(live.GetCheck(D::IDC_T_SENSOR));
        EXPECT_TRUE(live.GetCheck(D::IDC_SIMULATION));
        // One click turns Simulation off and clears the box.
        live.PressButton(D::IDC_SIMULATION);
        EXPECT_EQ(g_simulation, 0);
        EXPECT_FALSE(live.GetCheck(D::IDC_SIMULATION));
        live.PressButton(D::IDC_EXIT);
    });
}

TEST_F(DesignedInitTest, EachButtonRecordsItsActionAndDropsANewSize) {
    struct Case {
        int button;
        int action;
    };
    const Case cases[] = {{D::IDC_EXIT, 0},           {D::IDC_EDGE, 2},
                          {D::IDC_MIDDLE, 3},         {D::IDC_TRACE, 4},
                          {D::IDC_REPEAT_SETTING, 5}, {D::IDC_MACHINE_SETTING, 6}};
    for (const Case& c : cases) {
        // Puts the size back to 1, the value the check below expects to survive the choice of item
        // 4.
        ResetRunSettings();
        // 99 is no button's action, so a button that recorded nothing would be caught, even EXIT
        // with its action 0.
        g_setupAction = 99;
        D dialog;
        const int result = RunDialog(dialog, [&](DialogBase& live) {
            live.SelectComboItem(D::IDC_UNIT_SIZE, 4);
            live.PressButton(c.button);
        });
        EXPECT_EQ(g_setupAction, c.action) << "button " << c.button;
        EXPECT_EQ(g_unitSize[0], 1) << "only SEND stores the size, button " << c.button;
        // All six buttons give the same result, so only g_setupAction tells them apart.
        EXPECT_EQ(result, IDCANCEL);
    }
}

TEST_F(DesignedInitTest, SendAndEscapeStoreTheSizeAndStartTheRun) {
    // Escape is no cancel here: like SEND, it stores the size and records action 1.
    for (bool escape : {false, true}) {
        ResetRunSettings();
        D dialog;
        RunDialog(dialog, [&](DialogBase& live) {
            live.SelectComboItem(D::IDC_UNIT_SIZE, 4);
            escape ? live.PressEscape() : live.PressButton(D::IDC_SEND);
        });
        EXPECT_EQ(g_setupAction, 1);
        EXPECT_EQ(g_unitSize[0], 4);
        EXPECT_EQ(dialog.m_nUnitSize, 4);
    }
}

TEST_F(DesignedInitTest, SwitchesChangeAtOnceWhateverButtonCloses) {
    // Relies on the starting values: Offset is not 1 and the colour stop is 1, so their first
    // clicks go opposite ways.
    D dialog;
    RunDialog(dialog, [](DialogBase& live) {
        live.PressButton(D::IDC_OFFSET);
        EXPECT_EQ(g_offsetOn, 1);
        live.PressButton(D::IDC_COLOR_STOP);
        EXPECT_EQ(g_colorStop, 0);
        live.SetCheck(D::IDC_T_SENSOR, false);
        EXPECT_EQ(g_tSensor, 0);
        live.PressButton(D::IDC_T_SENSOR);
        EXPECT_EQ(g_tSensor, 1);
        live.PressButton(D::IDC_EXIT);
    });
    EXPECT_EQ(g_offsetOn, 1) << "Offset ticked, then EXIT: Offset stays on";
    EXPECT_EQ(g_colorStop, 0);
    EXPECT_EQ(g_tSensor, 1);
    EXPECT_EQ(g_setupAction, 0);
}

TEST_F(DesignedInitTest, SwitchHandlersToggleAnyOtherValueToOn) {
    // 7 is neither on nor off: the box shows unticked and the click gives 1, where a plain logical
    // not would give 0.
    g_offsetOn = 7; // a hand-edited header
    D dialog;
    RunDialog(dialog, [](DialogBase& live) {
        EXPECT_FALSE(live.GetCheck(D::IDC_OFFSET));
        live.PressButton(D::IDC_OFFSET);
        live.PressButton(D::IDC_EXIT);
    });
    EXPECT_EQ(g_offsetOn, 1);
}

TEST_F(DesignedInitTest, UnitSizedNoneIsShownAsSuchAndSendKeepsIt) {
    // SIZE_NONE doubles as the list index, and the list gains a sixth item for it.
    g_unitSize[0] = SIZE_NONE;
    D dialog;
    RunDialog(dialog, [](DialogBase& live) {
        EXPECT_EQ(live.GetComboSelection(D::IDC_UNIT_SIZE), SIZE_NONE);
        const std::vector<std::string> items = live.GetComboItems(D::IDC_UNIT_SIZE);
        ASSERT_EQ(items.size(), 6u);
        EXPECT_EQ(items.back(), UNIT_SIZE_NONE_ITEM);
        live.PressButton(D::IDC_SEND);
    });
    EXPECT_EQ(g_setupAction, 1);
    EXPECT_EQ(g_unitSize[0], SIZE_NONE);

    // Opens with the SIZE_NONE that the first dialog kept, so the 0 checked below can only come
    // from the new choice.
    D second;
    RunDialog(second, [](DialogBase& live) {
        live.SelectComboItem(D::IDC_UNIT_SIZE, 0);
        live.PressEscape();
    });
    EXPECT_EQ(g_unitSize[0], 0) << "a choice made in the list is stored";
}

TEST_F(DesignedInitTest, EnterDoesNotCloseTheDialog) {
    // 3 is the action of the Middle button, so closing on Enter would look like a press of it.
    g_setupAction = 3;
    D dialog;
    RunDialog(dialog, [](DialogBase& live) {
        live.PressEnter();
        EXPECT_TRUE(live.IsRunning())
            << "no default button: Enter must not close with a stale action";
        live.PressButton(D::IDC_TRACE);
    });
    EXPECT_EQ(g_setupAction, 4);
}

} // namespace

namespace {

// A design that cannot be written: "Repeat setting" is disabled and says
// why; every other button still works.
TEST_F(DesignedInitTest, RepeatSettingOfADesignThatCannotBeWrittenIsDisabledWithItsReason) {
    const std::string reason = "The repeat arrangement cannot be made: the design /media/x.dst "
                               "cannot be written.";
    // The reason given here disables the button and becomes its tooltip, while its label stays
    // unchanged.
    D refused(reason);
    g_setupAction = -1;
    RunDialog(refused, [&](DialogBase& live) {
        EXPECT_FALSE(live.IsControlEnabled(D::IDC_REPEAT_SETTING));
        EXPECT_EQ(live.GetControlToolTip(D::IDC_REPEAT_SETTING), reason);
        EXPECT_EQ(live.GetControlText(D::IDC_REPEAT_SETTING), "Repeat setting");
        live.PressButton(D::IDC_REPEAT_SETTING);
        EXPECT_TRUE(live.IsRunning()) << "a disabled button takes no click";
        EXPECT_EQ(g_setupAction, -1);
        EXPECT_TRUE(live.IsControlEnabled(D::IDC_TRACE));
        live.PressButton(D::IDC_TRACE);
    });
    EXPECT_EQ(g_setupAction, 4);

    // Built without a reason, the dialog leaves the button enabled, with an empty tooltip.
    D offered;
    RunDialog(offered, [&](DialogBase& live) {
        EXPECT_TRUE(live.IsControlEnabled(D::IDC_REPEAT_SETTING));
        EXPECT_EQ(live.GetControlToolTip(D::IDC_REPEAT_SETTING), "");
        live.PressButton(D::IDC_REPEAT_SETTING);
    });
    EXPECT_EQ(g_setupAction, 5);
}

} // namespace
