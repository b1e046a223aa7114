/*
 * Drives the dialog that arranges copies of a design in a grid. A count button works out count *
 * (size + gap) for both axes and compares the totals with the work area; a fit stores the counts,
 * and a misfit on either axis drops both to 1. The gap lists store only an index on closing, and
 * the gap used by the check stays the one in the globals. Lengths are in hundredths of a
 * millimetre.
 */
#include "DialogTestSupport.h"
#include "dialogs/RepeatSet.h"

namespace {

using D = CRepeatSet;

class RepeatSetTest : public DialogTest {
protected:
    // A loaded design 100 mm wide and 50 mm high with 10 mm gaps, Y area 500 mm.
    void LoadDesign() {
        // The width is negative on purpose; the check must use its size without the sign. 10000 is
        // 100 mm.
        g_designWidth = -10000;
        g_designHeight = 5000;
        g_repeatIntervalX = 1000;
        g_repeatIntervalY = 1000;
        g_workAreaYLimit = 50000;
    }
};

TEST_F(RepeatSetTest, OpensWithTheCurrentArrangementAndBothGapLists) {
    LoadDesign();
    D dialog;
    RunDialog(dialog, [](DialogBase& live) {
        // The 5 mm rows of the two lists differ by one blank, so the lists are compared separately
        // and cannot share one expected value.
        EXPECT_EQ(
            live.GetComboItems(D::IDC_INTERVAL_X),
            (std::vector<std::string>{" 5  mm", "10 mm", "15 mm", "20 mm", "30 mm", "50 mm"}));
        EXPECT_EQ(live.GetComboItems(D::IDC_INTERVAL_Y),
                  (std::vector<std::string>{" 5 mm", "10 mm", "15 mm", "20 mm", "30 mm", "50 mm"}));
        // LoadDesign sets the gaps but not the list indexes; row 1, "10 mm", comes from
        // ResetRunSettings.
        EXPECT_EQ(live.GetComboSelection(D::IDC_INTERVAL_X), 1);
        EXPECT_EQ(live.GetComboSelection(D::IDC_INTERVAL_Y), 1);
        EXPECT_EQ(live.GetControlText(D::IDC_COUNT_X), "1");
        EXPECT_EQ(live.GetControlText(D::IDC_COUNT_Y), "1");
        EXPECT_EQ(live.GetControlText(D::IDC_TOTAL), "1");
        EXPECT_EQ(live.GetControlText(D::IDC_FIT), "appropriate");
        for (int n = 1; n <= 8; ++n) {
            // The ids of the eight buttons on each axis must follow one another, since the tests
            // reach button n as the first id + n - 1.
            EXPECT_EQ(live.GetControlText(D::IDC_X_BUTTON_1 + n - 1), std::to_string(n));
            EXPECT_EQ(live.GetControlText(D::IDC_Y_BUTTON_1 + n - 1), std::to_string(n));
        }
        live.PressEscape();
    });
}

TEST_F(RepeatSetTest, FitCheckAcceptsUpToTheLimitAndDropsTheRestToOneCopy) {
    struct Case {
        std::int32_t width, height, gapX, gapY, limitY;
        int pressX, pressY; // count button pressed on each axis, X first; 0 = none
        const char* verdict;
        const char* total;
        std::int32_t totalX, totalY;
    };
    // Every copy brings its own gap, the last one too. For X the limit is 34000: 2 * (16000 +
    // 1000) = 34000 fits, and 2 * (16001 + 1000) = 34002 does not. For Y it is g_workAreaYLimit: 5
    // * (9000 + 1000) = 50000 fits, 6 give 60000. The total is the product of the counts, 2 * 5 =
    // 10, or 0 when the arrangement does not fit.
    const Case cases[] = {
        // 3 x 100 mm + 3 gaps of 10 mm = 330 mm fits 340 mm; 4 copies need 440 mm.
        {-10000, 5000, 1000, 1000, 50000, 3, 0, "appropriate", "3", 33000, 6000},
        {-10000, 5000, 1000, 1000, 50000, 4, 0, "inappropriate", "0", 44000, 6000},
        // Exactly the work area fits, one unit more does not.
        {-16000, 0, 1000, 0, 0, 2, 0, "appropriate", "2", 34000, 0},
        {-16001, 0, 1000, 0, 0, 2, 0, "inappropriate", "0", 34002, 0},
        // Y against the chosen Y length.
        {-1000, 9000, 1000, 1000, 50000, 2, 5, "appropriate", "10", 4000, 50000},
        {-1000, 9000, 1000, 1000, 50000, 2, 6, "inappropriate", "0", 4000, 60000},
        // Before any load every size, gap and the Y limit are 0.
        {0, 0, 0, 0, 0, 8, 8, "appropriate", "64", 0, 0},
    };
    for (const Case& c : cases) {
        ResetRunSettings();
        g_designWidth = c.width;
        g_designHeight = c.height;
        g_repeatIntervalX = c.gapX;
        g_repeatIntervalY = c.gapY;
        g_workAreaYLimit = c.limitY;
        // An axis whose button is not pressed keeps the single copy it starts with.
        const int askedX = c.pressX ? c.pressX : 1;
        const int askedY = c.pressY ? c.pressY : 1;
        D dialog;
        RunDialog(dialog, [&](DialogBase& live) {
            if (c.pressX) {
                live.PressButton(D::IDC_X_BUTTON_1 + c.pressX - 1);
            }
            if (c.pressY) {
                live.PressButton(D::IDC_Y_BUTTON_1 + c.pressY - 1);
            }
            EXPECT_EQ(live.GetControlText(D::IDC_FIT), c.verdict);
            EXPECT_EQ(live.GetControlText(D::IDC_TOTAL), c.total);
            EXPECT_EQ(live.GetControlText(D::IDC_COUNT_X), std::to_string(askedX))
                << "the count boxes show what was asked for";
            EXPECT_EQ(live.GetControlText(D::IDC_COUNT_Y), std::to_string(askedY));
            live.PressButton(D::IDC_OK);
        });
        const bool fits = std::string(c.verdict) == "appropriate";
        // One axis that does not fit resets both: 2 x 6 copies fail on Y alone, yet X goes back to
        // 1 as well.
        EXPECT_EQ(g_repeatCountX, fits ? askedX : 1) << "width " << c.width << " x" << askedX;
        EXPECT_EQ(g_repeatCountY, fits ? askedY : 1);
        // The totals are stored even when they do not fit, as in 4 * 11000 = 44000, while the
        // counts are reset.
        EXPECT_EQ(g_repeatTotalX, c.totalX);
        EXPECT_EQ(g_repeatTotalY, c.totalY);
    }
}

TEST_F(RepeatSetTest, HugeDesignsDoNotWrapAroundIntoAFit) {
    g_designWidth = -600000000; // times 8 passes the 32-bit range
    D dialog;
    RunDialog(dialog, [](DialogBase& live) {
        live.PressButton(D::IDC_X_BUTTON_1 + 7);
        EXPECT_EQ(live.GetControlText(D::IDC_FIT), "inappropriate");
        live.PressEscape();
    });
    EXPECT_EQ(g_repeatCountX, 1);
    // 600000000 * 8 = 4800000000 is more than a 32-bit integer holds, so the stored total stops at
    // the largest value.
    EXPECT_EQ(g_repeatTotalX, INT32_MAX);
}

TEST_F(RepeatSetTest, ConstructionChecksTheArrangementItOpensWith) {
    LoadDesign();
    // 4 * (10000 + 1000) = 44000 is over 34000. Two copies in Y, 12000, would fit the 50000 there.
    g_repeatCountX = 4; // 440 mm: does not fit
    g_repeatCountY = 2;
    D dialog;
    // DoModal is never called: the constructor alone has to make the check and reset the members
    // and the globals.
    EXPECT_EQ(dialog.m_strFit, "inappropriate");
    EXPECT_EQ(dialog.m_nTotal, 0);
    EXPECT_EQ(dialog.m_nCountX, 1);
    EXPECT_EQ(dialog.m_nCountY, 1);
    EXPECT_EQ(g_repeatCountX, 1);
}

TEST_F(RepeatSetTest, NewGapsAreStoredByOkAndEscapeButCheckedOnlyLater) {
    for (bool escape : {false, true}) {
        ResetRunSettings();
        LoadDesign();
        D dialog;
        RunDialog(dialog, [&](DialogBase& live) {
            live.SelectComboItem(D::IDC_INTERVAL_X, 5); // 50 mm
            // Row 0 is 5 mm. With the 50 mm gap from the line above, three copies would need 3 *
            // (10000 + 5000) = 45000.
            live.SelectComboItem(D::IDC_INTERVAL_Y, 0);
            // 3 copies with the old 10 mm gap still fit (330 mm); with 50 mm they would not.
            live.PressButton(D::IDC_X_BUTTON_1 + 2);
            EXPECT_EQ(live.GetControlText(D::IDC_FIT), "appropriate");
            // The button refreshes the controls, and that must not put the old gap row back.
            EXPECT_EQ(live.GetComboSelection(D::IDC_INTERVAL_X), 5);
            escape ? live.PressEscape() : live.PressButton(D::IDC_OK);
        });
        EXPECT_EQ(g_repeatIntervalXIndex, 5);
        EXPECT_EQ(g_repeatIntervalYIndex, 0);
        EXPECT_EQ(g_repeatIntervalX, 1000) << "the gap itself is derived after the dialog";
        EXPECT_EQ(g_repeatCountX, 3);
    }
}

TEST_F(RepeatSetTest, UnreadableCountShowsTheMessageAndTheButtonStillCounts) {
    LoadDesign();
    MessageBoxRecorder boxes;
    D dialog;
    RunDialog(dialog, [](DialogBase& live) {
        live.SetEditText(D::IDC_COUNT_X, "many");
        live.SelectComboItem(D::IDC_INTERVAL_X, 3);
        // Presses the Y button "2". Reading the boxes fails on "many" and shows the message, but
        // the count is still set and checked.
        live.PressButton(D::IDC_Y_BUTTON_1 + 1);
        EXPECT_EQ(live.GetControlText(D::IDC_COUNT_X), "1") << "boxes rewritten from the members";
        EXPECT_EQ(live.GetControlText(D::IDC_COUNT_Y), "2");
        EXPECT_EQ(live.GetComboSelection(D::IDC_INTERVAL_X), 3) << "the new gap choice stays";
        live.SetEditText(D::IDC_TOTAL, "?");
        // The second unreadable box brings the second message, and OK still closes the dialog and
        // stores the gap row.
        live.PressButton(D::IDC_OK);
    });
    EXPECT_EQ(boxes.texts,
              (std::vector<std::string>{"Please enter an integer.", "Please enter an integer."}));
    EXPECT_EQ(g_repeatCountY, 2);
    EXPECT_EQ(g_repeatIntervalXIndex, 3);
}

TEST_F(RepeatSetTest, TypedCountsAreShownButNotTaken) {
    LoadDesign();
    D dialog;
    RunDialog(dialog, [](DialogBase& live) {
        live.SetEditText(D::IDC_COUNT_X, "5");
        live.PressButton(D::IDC_OK);
    });
    // The typed 5 is read into the member on OK, but only the buttons change the stored count.
    EXPECT_EQ(dialog.m_nCountX, 5);
    EXPECT_EQ(g_repeatCountX, 1);
}

TEST_F(RepeatSetTest, AGapListWithoutSelectionKeepsItsGap) {
    g_repeatIntervalXIndex = 9; // outside the list
    D dialog;
    RunDialog(dialog, [](DialogBase& live) {
        EXPECT_EQ(live.GetComboSelection(D::IDC_INTERVAL_X), -1);
        live.PressButton(D::IDC_OK);
    });
    EXPECT_EQ(g_repeatIntervalXIndex, 9);
    // Y does have a selection, row 1 from the defaults, so storing it again leaves it the same.
    EXPECT_EQ(g_repeatIntervalYIndex, 1);
}

} // namespace
