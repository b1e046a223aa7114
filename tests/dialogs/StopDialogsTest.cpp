/*
 * Runs the two dialogs that can end a run and checks what each way out leaves in g_stopChoice.
 * RunDialog hands the open dialog to a lambda, which has to end it; the tests then read the global
 * to tell "run again" from "end". Escape has opposite meanings: after a completed transfer it asks
 * for another run, after a communication error it ends the work.
 */
#include "dialogs/CommunicatorERROR.h"
#include "DialogTestSupport.h"
#include "dialogs/WorkEND.h"

namespace {

class StopDialogsTest : public DialogTest {};

TEST_F(StopDialogsTest, TransferCompletedReportsExitOrRunAgain) {
    struct Case {
        bool escape;
        std::int32_t choice;
    };
    for (const Case& c : {Case{false, STOP_END}, Case{true, STOP_RUN_AGAIN}}) {
        ResetRunSettings();
        CWorkEND dialog;
        RunDialog(dialog, [&](DialogBase& live) {
            EXPECT_EQ(live.GetControlText(CWorkEND::IDC_EXIT), "EXIT");
            live.PressEnter();
            EXPECT_TRUE(live.IsRunning()) << "Enter has no button to press here";
            c.escape ? live.PressEscape() : live.PressButton(CWorkEND::IDC_EXIT);
        });
        EXPECT_EQ(g_stopChoice, c.choice);
    }
}

TEST_F(StopDialogsTest, CommunicationErrorShowsTheCodeAndLines) {
    // The dialog takes its three texts from these globals, so they are set before it is built.
    g_commErrorCode = 380;
    g_commErrorLine1 = std::string(" ");
    g_commErrorLine2 = "Press the 'Rester' key.";
    CCommunicatorERROR dialog;
    RunDialog(dialog, [](DialogBase& live) {
        EXPECT_EQ(live.GetControlText(CCommunicatorERROR::IDC_ERROR_CODE), "380");
        EXPECT_EQ(live.GetControlText(CCommunicatorERROR::IDC_LINE1), " ");
        EXPECT_EQ(live.GetControlText(CCommunicatorERROR::IDC_LINE2), "Press the 'Rester' key.");
        live.PressEscape();
    });
}

TEST_F(StopDialogsTest, CommunicationErrorReportsRestartOrCancel) {
    struct Case {
        int route; // 0 Restart, 1 Cancel, 2 Escape
        std::int32_t choice;
    };
    const Case cases[] = {{0, STOP_RUN_AGAIN}, {1, STOP_END}, {2, STOP_END}};
    for (const Case& c : cases) {
        // Cancel and Escape both expect STOP_END, so without this reset the value left by Cancel
        // could let the Escape case pass.
        ResetRunSettings();
        CCommunicatorERROR dialog;
        const int result = RunDialog(dialog, [&](DialogBase& live) {
            if (c.route == 0) {
                live.PressButton(CCommunicatorERROR::IDC_RESTART);
            } else if (c.route == 1) {
                live.PressButton(CCommunicatorERROR::IDC_CANCEL_BUTTON);
            } else {
                live.PressEscape();
            }
        });
        EXPECT_EQ(g_stopChoice, c.choice) << "route " << c.route;
        // Restart returns IDCANCEL too, so the result cannot tell a restart from an end; only
        // g_stopChoice can.
        EXPECT_EQ(result, IDCANCEL);
    }
}

} // namespace
