/*
 * Runs DialogBase and its dialogs in real windows and checks data exchange, the routes by which
 * keys, buttons and window close reach a handler, number parsing, pixel geometry, window style and
 * placement. Most tests go through RunDialog, whose hook is handed the live dialog and must leave
 * it ended. Two call DoModal without a hook, so they arrange beforehand for something inside the
 * modal loop to end it. Outcomes are read from DoModal's result, from the dialog's members after
 * the run, or from g_stopChoice and g_setupAction. Those globals outlive a dialog, so the tests
 * that read them call ResetRunSettings first.
 */
#include "dialogs/CommunicatorERROR.h"
#include "DialogTestSupport.h"
#include "dialogs/Designed_INIT.h"
#include "dialogs/ModalCal.h"
#include "dialogs/OffsetSet.h"
#include "dialogs/RepeatSet.h"
#include "dialogs/WorkEND.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/event.h>
#include <wx/timer.h>

#include <memory>

namespace {

// A small dialog of the kind the About box is: a captioned frame, one number
// box, a default OK button and a cancel button.
class NumberDialog : public DialogBase {
public:
    NumberDialog() : DialogBase(MakeTemplate()) {}
    // Static because it runs as the argument of the base constructor, before m_nValue or any other
    // member of this class exists.
    static DialogTemplate MakeTemplate() {
        DialogTemplate t;
        t.templateId = 100;
        t.caption = "Number";
        t.titleBar = true;
        t.width = 120;
        t.height = 60;
        // Rectangles are x, y, width, height in dialog units, not pixels: the label spans 5 to 35
        // across and the number box starts at 40.
        t.controls = {StaticText("Value", {5, 7, 30, 8}),
                      EditBox(1000, {40, 5, 40, 12}, STYLE_RIGHT_ALIGNED | STYLE_BORDERED),
                      PushButton(IDOK, "OK", {5, 35, 50, 14}, STYLE_DEFAULT),
                      PushButton(IDCANCEL, "Cancel", {60, 35, 50, 14})};
        return t;
    }
    // One call serves both directions: it fills box 1000 before the hook runs and reads it back
    // into m_nValue on OK.
    void DoDataExchange(DataExchange& dx) override { dx.Text(1000, m_nValue); }
    int m_nValue = 42;
};

TEST(DialogBase, ExchangesMembersIntoTheControlsBeforeTheHookRuns) {
    NumberDialog dialog;
    std::string shown;
    const int result = RunDialog(dialog, [&](DialogBase& live) {
        EXPECT_TRUE(live.IsRunning());
        EXPECT_NE(live.GetWindow(), nullptr);
        shown = live.GetControlText(1000);
        live.PressButton(IDCANCEL);
    });
    EXPECT_EQ(shown, "42");
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.GetWindow(), nullptr) << "the window lives for one modal run";
}

TEST(DialogBase, OkReadsTheControlsBackAndEnterPressesTheDefaultButton) {
    for (bool viaEnter : {false, true}) {
        NumberDialog dialog;
        const int result = RunDialog(dialog, [&](DialogBase& live) {
            // The blanks must be skipped and the sign kept. As -17 differs from the initial 42,
            // the check after the run proves that the box was read back.
            live.SetEditText(1000, " -17 ");
            viaEnter ? live.PressEnter() : live.PressButton(IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dialog.m_nValue, -17);
    }
}

TEST(DialogBase, NumberThatCannotBeReadShowsTheStandardMessageAndKeepsTheDialogOpen) {
    // Must exist before OK is pressed: it answers the message box itself, so the run does not wait
    // for a user.
    MessageBoxRecorder boxes;
    NumberDialog dialog;
    const int result = RunDialog(dialog, [&](DialogBase& live) {
        live.SetEditText(1000, "12a");
        live.PressButton(IDOK);
        EXPECT_FALSE(live.HasEnded()) << "OK must not close with an unreadable number";
        live.SetEditText(1000, "12");
        live.PressButton(IDOK);
    });
    // Exactly one message: the second OK, with "12" in the box, adds none.
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Please enter an integer."}));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_nValue, 12);
}

TEST(DialogBase, EscapeKeyAndWindowCloseReachTheCancelHandler) {
    for (int route = 0; route < 3; ++route) {
        // Reset on each pass, so that the choice checked below cannot be left over from the route
        // before.
        ResetRunSettings();
        CWorkEND dialog;
        RunDialog(dialog, [&](DialogBase& live) {
            wxDialog* window = live.GetWindow();
            if (route == 0) {
                live.PressEscape();
            } else if (route == 1) {
                // Sends the key as an event through the window's own handlers, where PressEscape
                // in route 0 calls the dialog directly.
                wxKeyEvent key(wxEVT_CHAR_HOOK);
                key.m_keyCode = WXK_ESCAPE;
                key.SetEventObject(window);
                window->ProcessWindowEvent(key);
            } else {
                // Close without force sends a close event that the dialog handles itself; it must
                // end in the same choice as Escape.
                window->Close();
            }
        });
        EXPECT_EQ(g_stopChoice, STOP_RUN_AGAIN) << "route " << route;
    }
}

TEST(DialogBase, EnterKeyPressesTheDefaultButton) {
    NumberDialog dialog;
    const int result = RunDialog(dialog, [&](DialogBase& live) {
        wxDialog* window = live.GetWindow();
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_RETURN;
        key.SetEventObject(window);
        window->ProcessWindowEvent(key);
    });
    EXPECT_EQ(result, IDOK);
}

TEST(DialogBase, ParsesWholeNumbersAsTheNumberBoxesAcceptThem) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // Blanks may surround the number but not split it, so "- 3" and "1 2" fail. The limits are
    // those of a 32-bit int: -2147483648 is read although its digits alone, 2147483648, are one
    // too many.
    const Case cases[] = {
        {"0", true, 0},
        {"  7", true, 7},
        {"-3 ", true, -3},
        {"+5", true, 5},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"", false, 0},
        {"   ", false, 0},
        {"2147483648", false, 0},
        {"1.5", false, 0},
        {"12a", false, 0},
        {"- 3", false, 0},
        {"+-3", false, 0},
        {"0x10", false, 0},
        {"1 2", false, 0},
    };
    for (const Case& c : cases) {
        // No row expects 99, so a write by a failed parse would show.
        int value = 99;
        EXPECT_EQ(ParseDialogInteger(c.text, value), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        } else {
            EXPECT_EQ(value, 99) << "a failed read leaves the value";
        }
    }
}

TEST(DialogBase, ControlsSitAtTheirTemplatePlacesInPixels) {
    // DejaVu Sans 10 pt at 96 dpi: the 52 letters give an average width of 8 px
    // and a line is 17 px high, so a dialog unit is 2 px across and 2.125 px down.
    CWorkEND dialog;
    RunDialog(dialog, [&](DialogBase& live) {
        // A horizontal unit is a quarter of charWidth and a vertical one an eighth of charHeight.
        // "EXIT" thus starts at 39 * 8 / 4 = 78 and is 89 * 8 / 4 = 178 wide.
        const DialogBaseUnits units = live.GetBaseUnits();
        EXPECT_EQ(units.charWidth, 8);
        EXPECT_EQ(units.charHeight, 17);
        // "EXIT" at (39, 32, 89, 26): 32 * 17 / 8 = 68, 26 * 17 / 8 = 55.25; the
        // client area 168 x 73 (73 * 17 / 8 = 155.1).
        EXPECT_EQ(live.GetControlRect(CWorkEND::IDC_EXIT), (PixelRect{78, 68, 178, 55}));
        EXPECT_EQ(live.GetClientRect(), (PixelRect{0, 0, 336, 155}));
        live.PressEscape();
    });
    CRepeatSet repeat;
    RunDialog(repeat, [&](DialogBase& live) {
        const DialogBaseUnits units = live.GetBaseUnits();
        // Worked out with the live units, so the test does not fix how 12 * 17 / 8 = 25.5 is
        // rounded.
        const PixelRect expected = DialogRectToPixels({46, 96, 23, 12}, units);
        EXPECT_EQ(live.GetControlRect(CRepeatSet::IDC_COUNT_X), expected)
            << "a number box keeps its template size";
        // The buttons' ids are consecutive, so + 7 addresses the eighth one.
        const PixelRect button = live.GetControlRect(CRepeatSet::IDC_X_BUTTON_1 + 7);
        EXPECT_EQ(button, DialogRectToPixels({132, 30, 12, 13}, units));
        live.PressEscape();
    });
}

TEST(DialogBase, OperatorDialogsHaveNoTitleBarAndEnterOnlyPressesADefaultButton) {
    ResetRunSettings();
    std::vector<std::unique_ptr<DialogBase>> dialogs;
    dialogs.push_back(std::make_unique<CDesigned_INIT>());
    dialogs.push_back(std::make_unique<CRepeatSet>());
    dialogs.push_back(std::make_unique<CModalCal>());
    dialogs.push_back(std::make_unique<COffsetSet>());
    dialogs.push_back(std::make_unique<CWorkEND>());
    dialogs.push_back(std::make_unique<CCommunicatorERROR>());
    for (auto& dialog : dialogs) {
        RunDialog(*dialog, [&](DialogBase& live) {
            // Only the Display Setting dialog has a default button ("Set");
            // in the others Enter leaves the dialog open with no result.
            const bool hasDefault = live.GetTemplate().templateId == COffsetSet::IDD;
            // Taken before Enter because settings are reset once for the whole loop: an earlier
            // dialog's Escape may already have changed them.
            const std::int32_t action = g_setupAction;
            const std::int32_t stop = g_stopChoice;
            if (!hasDefault) {
                live.PressEnter();
                EXPECT_TRUE(live.IsRunning()) << "template " << live.GetTemplate().templateId;
                EXPECT_EQ(g_setupAction, action);
                EXPECT_EQ(g_stopChoice, stop);
            }
            const long style = live.GetWindow()->GetWindowStyleFlag();
            EXPECT_EQ(style & wxCAPTION, 0) << "template " << live.GetTemplate().templateId;
            EXPECT_EQ(live.GetTemplate().fontFace, "System");
            EXPECT_EQ(live.GetTemplate().fontPoints, 10);
            live.PressEscape();
        });
    }
    // The counter-check: a dialog with titleBar set does carry wxCAPTION, so the zero found above
    // is not simply what each window reports.
    NumberDialog captioned;
    RunDialog(captioned, [&](DialogBase& live) {
        EXPECT_NE(live.GetWindow()->GetWindowStyleFlag() & wxCAPTION, 0);
        EXPECT_EQ(live.GetWindow()->GetTitle(), "Number");
        live.PressEscape();
    });
}

TEST(DialogBase, RealModalLoopEndsThroughTheHandlers) {
    // Without a hook the modal loop runs; a queued click ends it as a real one would.
    ResetRunSettings();
    CWorkEND dialog;
    bool wasModal = false;
    // Queued before DoModal, which blocks; the modal loop then runs it. The captured locals are
    // still alive because DoModal returns only after the click.
    wxTheApp->CallAfter([&] {
        // Recorded inside the loop, since the window is gone once DoModal returns.
        wasModal = dialog.GetWindow() != nullptr && dialog.GetWindow()->IsModal();
        dialog.PressButton(CWorkEND::IDC_EXIT);
    });
    // EXIT also returns IDCANCEL, so the result alone does not tell what was chosen; g_stopChoice
    // does.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(g_stopChoice, STOP_END);
    ResetRunSettings();
}

// In a real modal loop the window is shown where the placement put it: off
// the area it must keep clear of (here the middle of the screen, where it
// would open), and on the screen.
TEST(DialogBase, ShownWindowStandsClearOfWhatItMustNotHide) {
    // The unsigned literal picks the constructor that takes a display index; a plain 0 could also
    // convert to a window pointer.
    const wxRect screen = wxDisplay(0u).GetClientArea();
    const wxRect middle(screen.x + screen.width / 2 - 20, screen.y + screen.height / 2 - 20, 40,
                        40);
    NumberDialog dialog;
    // Has to come before DoModal, which creates and places the window.
    dialog.KeepClearOf({middle.x, middle.y, middle.width, middle.height});
    wxRect shown;
    wxTimer look;
    // Polls, because the window manager maps the window some time after it is shown. A tick that
    // comes too early returns and leaves the timer running for the next one.
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxDialog* window = dialog.GetWindow();
        auto* widget = window != nullptr ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
        if (widget == nullptr || !gtk_widget_get_mapped(widget))
            return;
        GdkRectangle frame{};
        // Includes the window manager's title bar and borders, in screen coordinates, so the
        // decoration must keep clear of the mark too.
        gdk_window_get_frame_extents(gtk_widget_get_window(widget), &frame);
        shown = wxRect(frame.x, frame.y, frame.width, frame.height);
        // Stopped before the dialog ends, so that no later tick presses Escape again.
        look.Stop();
        dialog.PressEscape();
    });
    look.Start(20);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Must stop the test here: an empty rectangle intersects nothing and would pass the next
    // check.
    ASSERT_FALSE(shown.IsEmpty()) << "the dialog was never shown";
    EXPECT_FALSE(shown.Intersects(middle)) << shown.x << "," << shown.y;
    EXPECT_TRUE(screen.Contains(shown)) << shown.x << "," << shown.y;
}

TEST(DialogBase, DrivingAnEndedDialogDoesNothing) {
    ResetRunSettings();
    CWorkEND dialog;
    RunDialog(dialog, [&](DialogBase& live) {
        live.PressButton(CWorkEND::IDC_EXIT);
        live.PressEscape(); // the dialog has closed: no second handler
    });
    // An Escape that still reached the handler would have left STOP_RUN_AGAIN here.
    EXPECT_EQ(g_stopChoice, STOP_END);
    ResetRunSettings();
}

} // namespace
