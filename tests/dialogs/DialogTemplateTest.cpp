/*
 * Checks the arithmetic that turns dialog units into pixels, the average character width taken
 * from the width of the alphabet, and the lookup of controls by id in a template built by hand.
 * Everything is computed from plain values, so no dialog runs here.
 */
#include "platform/dialog/DialogTemplate.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogUnits, ConvertWithTheFontsAverageCharacterSize) {
    const DialogBaseUnits system{8, 16};
    EXPECT_EQ(DialogRectToPixels({39, 32, 89, 26}, system), (PixelRect{78, 64, 178, 52}));
    const DialogBaseUnits odd{7, 15};
    // 39 * 7 / 4 = 68.25, 89 * 7 / 4 = 155.75, 32 * 15 / 8 = 60, 13 * 15 / 8 = 24.375
    EXPECT_EQ(DialogRectToPixels({39, 32, 89, 13}, odd), (PixelRect{68, 60, 156, 24}));
    EXPECT_EQ(DialogUnitsToPixelsX(2, {6, 13}), 3); // 3.0
    EXPECT_EQ(DialogUnitsToPixelsX(1, {6, 13}), 2); // 1.5 rounds up
    EXPECT_EQ(DialogUnitsToPixelsY(1, {6, 12}), 2); // 1.5 rounds up
    // -1 * 6 / 4 = -1.5 becomes -2: halves round away from zero on the negative side too.
    EXPECT_EQ(DialogUnitsToPixelsX(-1, {6, 13}), -2);
}

TEST(DialogUnits, AverageWidthFromTheAlphabet) {
    // 52 letters of about 7.6 px: 395 / 26 = 15, (15 + 1) / 2 = 8
    EXPECT_EQ(AverageCharWidthFromAlphabet(395), 8);
    EXPECT_EQ(AverageCharWidthFromAlphabet(364), 7); // 14 -> 7
    EXPECT_EQ(AverageCharWidthFromAlphabet(390), 8); // 15 -> 8
}

TEST(DialogTemplate, FindsControlsByIdButNeverUnnamedOnes) {
    DialogTemplate t;
    t.controls = {StaticText("Label", {0, 0, 10, 8}),
                  PushButton(IDCANCEL, "Close", {0, 10, 20, 12}),
                  ComboBox(7, {"a", "b"}, {0, 30, 20, 40})};
    ASSERT_NE(t.Find(IDCANCEL), nullptr);
    EXPECT_EQ(t.Find(IDCANCEL)->text, "Close");
    EXPECT_EQ(t.Find(7)->items, (std::vector<std::string>{"a", "b"}));
    // The label was given no id, so a search for IDC_STATIC must not return it although it is the
    // first control.
    EXPECT_EQ(t.Find(IDC_STATIC), nullptr);
    EXPECT_EQ(t.Find(99), nullptr);
}

} // namespace
