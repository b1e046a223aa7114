/*
 * Drives the dialog for unit sizes, Y area and tape lengths through the modal hook. Each test sets
 * the global run settings or leaves them at their start values, builds the dialog, acts on its
 * controls and compares the globals afterwards. Picks in the lists flow back into the globals on
 * OK and on Escape alike, while the lengths are only shown.
 */
#include "DialogTestSupport.h"
#include "dialogs/ModalCal.h"

namespace {

using D = CModalCal;

class ModalCalTest : public DialogTest {};

TEST_F(ModalCalTest, OpensWithTheUnitSizesYAreaAndTapeLengths) {
    // Each value is a row of the size list, so the expected selection is the value itself.
    // Together they cover all six rows.
    const std::int32_t sizes[UNIT_COUNT] = {0, 1, 2, 3, 4, 5, 1, 2, 3, 4};
    for (int k = 0; k < UNIT_COUNT; ++k) {
        g_unitSize[k] = sizes[k];
        g_tapeLength[k] = 100 * (k + 1);
    }
    // Matches the lengths above: with ten units, 100 + 200 + ... + 1000 = 5500.
    g_tapeLengthTotal = 5500;
    g_workAreaYIndex = 5;
    D dialog;
    RunDialog(dialog, [&](DialogBase& live) {
        // Items are compared blank for blank, uneven padding included, so tidying a label in the
        // dialog fails here.
        const std::vector<std::string> sizeItems = {
            "1.2mm", " 2  mm", " 3  mm", " 4 mm", " 5 mm              ", " None"};
        for (int k = 0; k < UNIT_COUNT; ++k) {
            EXPECT_EQ(live.GetComboItems(D::SIZE_COMBO_IDS[k]), sizeItems) << "unit " << k + 1;
            EXPECT_EQ(live.GetComboSelection(D::SIZE_COMBO_IDS[k]), sizes[k]) << "unit " << k + 1;
            EXPECT_EQ(live.GetControlText(D::LENGTH_BOX_IDS[k]), std::to_string(100 * (k + 1)));
        }
        EXPECT_EQ(live.GetControlText(D::IDC_TOTAL_LENGTH), "5500");
        // The bound combo handles see the same lists.
        EXPECT_EQ(dialog.m_cbSize[4].GetItems(), sizeItems);
        EXPECT_EQ(dialog.m_cbSize[4].GetCurSel(), 4);
        EXPECT_EQ(dialog.m_cbYSize.GetCount(), 6);
        EXPECT_EQ(live.GetComboItems(D::IDC_Y_SIZE),
                  (std::vector<std::string>{"300 mm", "350 mm", "400 mm", "450 mm",
                                            "500 mm             ", "Free Size"}));
        EXPECT_EQ(live.GetComboSelection(D::IDC_Y_SIZE), 5);
        live.PressEscape();
    });
}

TEST_F(ModalCalTest, OkAndEscapeStoreSizesAndDeriveTheYLimit) {
    struct Case {
        int yIndex;
        std::int32_t limit;
    };
    // Limits are in hundredths of a millimetre: index 0 is "300 mm", 300 * 100 = 30000. "Free
    // Size" at index 5 has no length of its own and gets 9990000.
    const Case cases[] = {{0, 30000}, {1, 35000}, {2, 40000}, {3, 45000}, {4, 50000}, {5, 9990000}};
    for (bool escape : {false, true}) {
        for (const Case& c : cases) {
            // Each case must start from the defaults, or a limit left by the case before could
            // pass for one derived now.
            ResetRunSettings();
            D dialog;
            const int result = RunDialog(dialog, [&](DialogBase& live) {
                live.SelectComboItem(D::SIZE_COMBO_IDS[3], SIZE_NONE);
                live.SelectComboItem(D::SIZE_COMBO_IDS[9], 0);
                live.SelectComboItem(D::IDC_Y_SIZE, c.yIndex);
                escape ? live.PressEscape() : live.PressButton(D::IDC_OK);
            });
            // OK also ends with IDCANCEL, so a caller cannot tell the two ways out by the result;
            // both store the picks.
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_EQ(g_unitSize[3], SIZE_NONE);
            EXPECT_EQ(g_unitSize[9], 0);
            EXPECT_EQ(g_unitSize[0], 1) << "untouched rows keep their sizes";
            EXPECT_EQ(g_workAreaYIndex, c.yIndex);
            EXPECT_EQ(g_workAreaYLimit, c.limit) << "Y index " << c.yIndex;
        }
    }
}

TEST_F(ModalCalTest, TypedLengthsChangeNothingAndTheNextOpeningShowsTheComputedOnes) {
    g_tapeLength[0] = 270;
    g_tapeLengthTotal = 270;
    {
        D dialog;
        RunDialog(dialog, [](DialogBase& live) {
            live.SetEditText(D::LENGTH_BOX_IDS[0], "999");
            live.SetEditText(D::IDC_TOTAL_LENGTH, "5");
            live.PressButton(D::IDC_OK);
        });
        // The dialog object outlives DoModal, so its members can still be read. The typed 999 gets
        // as far as the member but not into g_tapeLength.
        EXPECT_EQ(dialog.m_nLength[0], 999) << "read into the member";
    }
    EXPECT_EQ(g_tapeLength[0], 270);
    EXPECT_EQ(g_tapeLengthTotal, 270);
    D again;
    RunDialog(again, [](DialogBase& live) {
        EXPECT_EQ(live.GetControlText(D::LENGTH_BOX_IDS[0]), "270");
        live.PressEscape();
    });
}

TEST_F(ModalCalTest, UnreadableLengthShowsTheMessageAndSizesAreStillStored) {
    MessageBoxRecorder boxes;
    D dialog;
    RunDialog(dialog, [](DialogBase& live) {
        // The unit after the number makes the text unreadable as an integer. That must cost only
        // the message, not the picks made in the same pass.
        live.SetEditText(D::LENGTH_BOX_IDS[2], "12 cm");
        live.SelectComboItem(D::SIZE_COMBO_IDS[2], 4);
        live.SelectComboItem(D::IDC_Y_SIZE, 0);
        live.PressButton(D::IDC_OK);
    });
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"Please enter an integer."}));
    EXPECT_EQ(g_unitSize[2], 4);
    EXPECT_EQ(g_workAreaYIndex, 0);
    EXPECT_EQ(g_workAreaYLimit, 30000);
}

TEST_F(ModalCalTest, StoredIndexesOutsideTheListsOpenEmptyAndAreKept) {
    g_unitSize[1] = 9; // a hand-edited header
    g_workAreaYIndex = 200;
    // Set by hand to a value the table holds for index 2, not for 200, so finding it unchanged
    // shows that nothing was derived.
    g_workAreaYLimit = 40000;
    D dialog;
    RunDialog(dialog, [](DialogBase& live) {
        EXPECT_EQ(live.GetComboSelection(D::SIZE_COMBO_IDS[1]), -1);
        EXPECT_EQ(live.GetComboSelection(D::IDC_Y_SIZE), -1);
        // One real pick in the same run proves that OK did store, and that unit 1 was skipped only
        // for want of a selection.
        live.SelectComboItem(D::SIZE_COMBO_IDS[0], 2);
        live.PressButton(D::IDC_OK);
    });
    EXPECT_EQ(g_unitSize[1], 9) << "no choice made: the stored value stays";
    EXPECT_EQ(g_unitSize[0], 2);
    EXPECT_EQ(g_workAreaYIndex, 200);
    EXPECT_EQ(g_workAreaYLimit, 40000) << "an index outside the table leaves the limit";
}

} // namespace
