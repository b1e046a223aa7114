#include "RunSettings.h"

#include <gtest/gtest.h>

namespace {

class RunSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetRunSettings(); }
    void TearDown() override { ResetRunSettings(); }
};

TEST_F(RunSettingsTest, ResetRestoresProgramStartValues) {
    g_unitSize[3] = 5;
    g_workAreaYIndex = 0;
    g_commErrorCode = 380;
    g_designFileName = "a.dst";
    g_startupState = 0;
    g_tapeLength[9] = 44;
    g_workAreaYLimit = 30000;
    ResetRunSettings();

    const std::int32_t startSizes[UNIT_COUNT] = {1, 1, 2, 2, 3, 4, 1, 2, 3, 4};
    for (int k = 0; k < UNIT_COUNT; ++k) {
        EXPECT_EQ(g_unitSize[k], startSizes[k]) << "unit " << k + 1;
        EXPECT_EQ(g_tapeLength[k], 0);
    }
    EXPECT_EQ(g_spareSetting, 2);
    EXPECT_EQ(g_workAreaYIndex, 4);
    EXPECT_EQ(g_colorStop, 1);
    EXPECT_EQ(g_offsetOn, 0);
    EXPECT_EQ(g_tSensor, 1);
    EXPECT_EQ(g_workAreaYLimit, 0);
    EXPECT_EQ(g_repeatIntervalXIndex, 1);
    EXPECT_EQ(g_repeatIntervalX, 0);
    EXPECT_EQ(g_currentSize, 1);
    EXPECT_EQ(g_commErrorCode, 100);
    EXPECT_EQ(g_startupState, 1);
    EXPECT_TRUE(g_designFileName.empty());
}

TEST_F(RunSettingsTest, FreshDesignSettingsDifferFromStartOnlyInYArea) {
    g_unitSize[0] = 5;
    g_colorStop = 0;
    g_offsetOn = 1;
    g_repeatApplied = 1;
    ApplyFreshDesignSettings();
    const std::int32_t freshSizes[UNIT_COUNT] = {1, 1, 2, 2, 3, 4, 1, 2, 3, 4};
    for (int k = 0; k < UNIT_COUNT; ++k)
        EXPECT_EQ(g_unitSize[k], freshSizes[k]);
    EXPECT_EQ(g_workAreaYIndex, 2);
    EXPECT_EQ(g_spareSetting, 2);
    EXPECT_EQ(g_colorStop, 1);
    EXPECT_EQ(g_offsetOn, 0);
    EXPECT_EQ(g_tSensor, 1);
    EXPECT_EQ(g_repeatApplied, 0);
}

TEST_F(RunSettingsTest, YLimitByIndexAndContext) {
    struct Case {
        std::int32_t index;
        YLimitContext context;
        std::int32_t expected;
    };
    const Case cases[] = {
        {0, YLimitContext::DesignLoad, 30000},
        {1, YLimitContext::DesignLoad, 35000},
        {2, YLimitContext::Preferences, 40000},
        {3, YLimitContext::DesignLoad, 45000},
        {4, YLimitContext::Preferences, 50000},
        {5, YLimitContext::DesignLoad, 65000},
        {5, YLimitContext::Preferences, 9990000},
        {6, YLimitContext::DesignLoad, 12345},   // out of range: unchanged
        {-1, YLimitContext::Preferences, 12345}, // out of range: unchanged
        {255, YLimitContext::DesignLoad, 12345},
    };
    for (const Case& c : cases) {
        g_workAreaYLimit = 12345;
        g_workAreaYIndex = c.index;
        DeriveWorkAreaYLimit(c.context);
        EXPECT_EQ(g_workAreaYLimit, c.expected) << "index " << c.index;
    }
}

TEST_F(RunSettingsTest, IntervalsByIndexOutOfRangeLeavesThemUnchanged) {
    const std::int32_t expected[] = {500, 1000, 1500, 2000, 3000, 5000};
    for (int i = 0; i < 6; ++i) {
        g_repeatIntervalXIndex = i;
        g_repeatIntervalYIndex = 5 - i;
        DeriveRepeatIntervals();
        EXPECT_EQ(g_repeatIntervalX, expected[i]);
        EXPECT_EQ(g_repeatIntervalY, expected[5 - i]);
    }
    g_repeatIntervalX = 7;
    g_repeatIntervalY = 8;
    g_repeatIntervalXIndex = 6;
    g_repeatIntervalYIndex = -3;
    DeriveRepeatIntervals();
    EXPECT_EQ(g_repeatIntervalX, 7);
    EXPECT_EQ(g_repeatIntervalY, 8);
}

TEST_F(RunSettingsTest, TableIndexHelpers) {
    EXPECT_TRUE(IsValidTableIndex(0));
    EXPECT_TRUE(IsValidTableIndex(5));
    EXPECT_FALSE(IsValidTableIndex(6));
    EXPECT_FALSE(IsValidTableIndex(-1));
    EXPECT_EQ(ClampTableIndex(-4), 0);
    EXPECT_EQ(ClampTableIndex(3), 3);
    EXPECT_EQ(ClampTableIndex(200), 5);
    EXPECT_TRUE(IsSequinSizeIndex(4));
    EXPECT_FALSE(IsSequinSizeIndex(5));
}

TEST_F(RunSettingsTest, TapeLengthTruncatesSinglePrecisionProducts) {
    struct Case {
        std::int32_t size;
        std::int32_t count;
        std::int32_t centimetres;
    };
    // 3.7f lies just above 3.7, 4.7f and 5.7f just below: truncation shows it.
    const Case cases[] = {{1, 1000, 270}, {2, 1000, 370}, {3, 1000, 469}, {0, 1000, 200},
                          {4, 1000, 569}, {4, 1, 0},      {3, 0, 0},      {0, 5, 1}};
    for (const Case& c : cases) {
        g_unitSize[0] = c.size;
        std::int32_t counts[UNIT_COUNT] = {c.count};
        ComputeTapeLengths(counts);
        EXPECT_EQ(g_tapeLength[0], c.centimetres) << "size " << c.size << " count " << c.count;
        EXPECT_EQ(g_tapeLengthTotal, c.centimetres);
    }
}

TEST_F(RunSettingsTest, TapeLengthStopsAtFirstUnitSetToNone) {
    const std::int32_t sizes[UNIT_COUNT] = {1, 2, 5, 1, 1, 1, 1, 1, 1, 1};
    for (int k = 0; k < UNIT_COUNT; ++k)
        g_unitSize[k] = sizes[k];
    std::int32_t counts[UNIT_COUNT] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    ComputeTapeLengths(counts);
    EXPECT_EQ(g_tapeLength[0], 27);
    EXPECT_EQ(g_tapeLength[1], 37);
    for (int k = 2; k < UNIT_COUNT; ++k)
        EXPECT_EQ(g_tapeLength[k], 0) << "unit " << k + 1;
    EXPECT_EQ(g_tapeLengthTotal, 64);
    EXPECT_EQ(g_currentSize, 5);

    g_unitSize[0] = 5;
    ComputeTapeLengths(counts);
    EXPECT_EQ(g_tapeLengthTotal, 0);
}

TEST_F(RunSettingsTest, TapeLengthIgnoresSizeIndexWithoutTapeFactor) {
    // A hand-edited header can carry any byte; such a unit gets no tape.
    g_unitSize[0] = 200;
    g_unitSize[1] = 1;
    std::int32_t counts[UNIT_COUNT] = {1000, 1000};
    ComputeTapeLengths(counts);
    EXPECT_EQ(g_tapeLength[0], 0);
    EXPECT_EQ(g_tapeLength[1], 270);
}

TEST_F(RunSettingsTest, NextTapeUnitWrapsAtTenAndAtNone) {
    EXPECT_EQ(NextTapeUnit(1), 2);
    EXPECT_EQ(NextTapeUnit(9), 10);
    EXPECT_EQ(NextTapeUnit(10), 1);
    g_unitSize[2] = SIZE_NONE;
    EXPECT_EQ(NextTapeUnit(2), 1);
}

} // namespace
