/*
 * Checks the run settings, which are globals that the derive and compute functions read and write
 * in place. A global test environment copies them before the first test, and the reset test
 * compares the state after ResetRunSettings with that copy. The fixture resets the globals around
 * each test, so a test sets just the inputs it needs, calls a function and reads the result back
 * from the globals. A setting that is in neither of the two lists nor one of the two arrays is not
 * compared at all.
 */
#include "run/RunSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>

namespace {

// Every process-wide value of the run settings, by reference, so that one
// list serves to read them all and to change them all.
auto ScalarSettings() {
    // The order matters: ProgramStartValues looks settings up by position, such as std::get<19>
    // for g_currentSize, and the reset test reports a mismatch by its index here. Inserting a
    // setting in the middle shifts those lookups.
    return std::tie(g_spareSetting, g_workAreaYIndex, g_colorStop, g_offsetOn, g_tSensor,
                    g_repeatApplied, g_simulation, g_repeatCountX, g_repeatCountY,
                    g_repeatIntervalXIndex, g_repeatIntervalYIndex, g_workAreaYLimit,
                    g_repeatIntervalX, g_repeatIntervalY, g_designWidth, g_designHeight,
                    g_tapeLengthTotal, g_repeatTotalX, g_repeatTotalY, g_currentSize, g_setupAction,
                    g_stopChoice, g_commErrorCode, g_startupState, g_monitorType, g_screenWidth,
                    g_screenHeight);
}
auto TextSettings() {
    // Kept apart from the scalars because ChangeEverySetting adds a number to those but appends to
    // these.
    return std::tie(g_designFileName, g_commErrorLine1, g_commErrorLine2, g_strResolution);
}

struct SettingsSnapshot {
    // make_tuple turns the references from std::tie into plain values, so the snapshot holds
    // copies. A tuple of references would follow the globals, and comparing it with them later
    // would show no difference. Deriving the type from the list keeps the two in step.
    decltype(std::apply([](auto&... v) { return std::make_tuple(v...); },
                        ScalarSettings())) scalars;
    decltype(std::apply([](auto&... v) { return std::make_tuple(v...); }, TextSettings())) texts;
    std::array<std::int32_t, UNIT_COUNT> unitSize;
    std::array<std::int32_t, UNIT_COUNT> tapeLength;

    static SettingsSnapshot Take() {
        SettingsSnapshot s;
        s.scalars = ScalarSettings();
        s.texts = TextSettings();
        // The destination has UNIT_COUNT elements, so the global array must not be longer than
        // that.
        std::copy(std::begin(g_unitSize), std::end(g_unitSize), s.unitSize.begin());
        std::copy(std::begin(g_tapeLength), std::end(g_tapeLength), s.tapeLength.begin());
        return s;
    }
    bool operator==(const SettingsSnapshot&) const = default;
};

// Gives every value something it never starts with.
void ChangeEverySetting() {
    // The sum is computed as int for the narrow types and cast back to the setting's own type. An
    // 8-bit setting may wrap around, but adding 7 still leaves it different from before.
    std::apply(
        [](auto&... v) { ((v = static_cast<std::remove_reference_t<decltype(v)>>(v + 7)), ...); },
        ScalarSettings());
    std::apply([](auto&... v) { ((v += "changed"), ...); }, TextSettings());
    for (int k = 0; k < UNIT_COUNT; ++k) {
        g_unitSize[k] += 3;
        g_tapeLength[k] += 44;
    }
}

// The values as the process started with them: taken before any test runs,
// so before anything has reset or changed them.
std::optional<SettingsSnapshot> g_atProgramStart;

// GoogleTest runs an environment's SetUp from RUN_ALL_TESTS, after the globals of the whole
// program have been initialised. The copy therefore does not depend on the order in which source
// files initialise theirs.
class ProgramStartSnapshot : public ::testing::Environment {
public:
    void SetUp() override { g_atProgramStart = SettingsSnapshot::Take(); }
};

// Initialising this variable is what registers the environment; nothing reads it afterwards.
// GoogleTest takes ownership and deletes the object, so the new has no matching delete here.
[[maybe_unused]] ::testing::Environment* const g_startEnvironment =
    ::testing::AddGlobalTestEnvironment(new ProgramStartSnapshot);

class RunSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetRunSettings(); }
    // Tests outside this fixture do not reset first, so the globals are put back here as well.
    void TearDown() override { ResetRunSettings(); }
};

TEST_F(RunSettingsTest, ProgramStartValues) {
    // Stops the test here, because dereferencing an empty optional is undefined.
    ASSERT_TRUE(g_atProgramStart.has_value());
    const SettingsSnapshot& start = *g_atProgramStart;
    EXPECT_EQ(start.unitSize, (std::array<std::int32_t, UNIT_COUNT>{1, 1, 2, 2, 3, 4, 1, 2, 3, 4}));
    EXPECT_EQ(start.tapeLength, (std::array<std::int32_t, UNIT_COUNT>{}));
    EXPECT_EQ(std::get<0>(start.scalars), 2);    // g_spareSetting
    EXPECT_EQ(std::get<1>(start.scalars), 4);    // g_workAreaYIndex
    EXPECT_EQ(std::get<2>(start.scalars), 1);    // g_colorStop
    EXPECT_EQ(std::get<3>(start.scalars), 0);    // g_offsetOn
    EXPECT_EQ(std::get<4>(start.scalars), 1);    // g_tSensor
    EXPECT_EQ(std::get<7>(start.scalars), 1);    // g_repeatCountX
    EXPECT_EQ(std::get<9>(start.scalars), 1);    // g_repeatIntervalXIndex
    EXPECT_EQ(std::get<11>(start.scalars), 0);   // g_workAreaYLimit
    EXPECT_EQ(std::get<19>(start.scalars), 1);   // g_currentSize
    EXPECT_EQ(std::get<22>(start.scalars), 100); // g_commErrorCode
    EXPECT_EQ(std::get<23>(start.scalars), 1);   // g_startupState
    EXPECT_EQ(start.texts,
              std::make_tuple(std::string(), std::string(), std::string(), std::string()));
}

// The reset gives every value back the one the process started with, so the
// two cannot drift apart.
TEST_F(RunSettingsTest, ResetRestoresEveryProgramStartValue) {
    ASSERT_TRUE(g_atProgramStart.has_value());
    ChangeEverySetting();
    const SettingsSnapshot changed = SettingsSnapshot::Take();
    // Guards against a reset that passes because nothing had been altered. It shows that at least
    // one scalar differs, not that each of them does.
    EXPECT_NE(changed.scalars, g_atProgramStart->scalars);
    ResetRunSettings();
    const SettingsSnapshot reset = SettingsSnapshot::Take();
    EXPECT_EQ(reset.unitSize, g_atProgramStart->unitSize);
    EXPECT_EQ(reset.tapeLength, g_atProgramStart->tapeLength);
    EXPECT_EQ(reset.texts, g_atProgramStart->texts);
    // Value by value, so that a failure names the setting's place in the list.
    std::apply(
        [&](const auto&... now) {
            // The two packs have the same length and are expanded in step. The comma fold runs
            // left to right, so index counts in list order.
            std::apply(
                [&](const auto&... then) {
                    int index = 0;
                    const auto check = [&](auto a, auto b) {
                        // The unary plus promotes 8-bit settings to int, so a failure prints a
                        // number instead of a character.
                        EXPECT_EQ(+a, +b) << "setting " << index;
                        ++index;
                    };
                    (check(now, then), ...);
                },
                g_atProgramStart->scalars);
        },
        reset.scalars);
    // Compares the whole snapshot, so a member added to it later is covered without a line of its
    // own above.
    EXPECT_TRUE(reset == *g_atProgramStart);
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
    // The process starts with index 4, while a fresh design selects 2. The sizes and g_colorStop
    // go back to their start values.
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
    // Index 5 is tried in both contexts because its limit depends on them: 65000 when a design is
    // loaded, 9990000 from the preferences.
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
        // 12345 is not a limit from the table, so finding it afterwards proves that the call wrote
        // nothing.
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
        // X and Y run in opposite directions, so swapped axes would show: at i = 1, X is 1000 and
        // Y is 3000.
        g_repeatIntervalYIndex = 5 - i;
        DeriveRepeatIntervals();
        EXPECT_EQ(g_repeatIntervalX, expected[i]);
        EXPECT_EQ(g_repeatIntervalY, expected[5 - i]);
    }
    // 7 and 8 are not table values and differ from each other. Index 6 is one past the end and -3
    // lies below the start.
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
    EXPECT_TRUE(IsSequinSizeIndex(4));
    // 5 is a valid table index but no sequin size, since a unit size of 5 means none.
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
        // The other counts are zero, so the total below equals the first unit's length.
        std::int32_t counts[UNIT_COUNT] = {c.count};
        ComputeTapeLengths(counts);
        // Size 3 with 1000 pieces comes to just under 470 cm and is cut to 469. One piece of size
        // 4 is 0.57 cm and gives 0, while five of size 0 give exactly 1.
        EXPECT_EQ(g_tapeLength[0], c.centimetres) << "size " << c.size << " count " << c.count;
        EXPECT_EQ(g_tapeLengthTotal, c.centimetres);
    }
}

TEST_F(RunSettingsTest, TapeLengthStopsAtFirstUnitSetToNone) {
    // The third unit is none. The units after it have a size and a count but still get 0, so the
    // calculation stops there instead of skipping one unit. The total is 27 + 37 = 64.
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
    // Left at the size that ended the pass, the 5 of the third unit.
    EXPECT_EQ(g_currentSize, 5);

    g_unitSize[0] = 5;
    ComputeTapeLengths(counts);
    // With none in the first unit the total has to become 0 and not keep the 64 from the call
    // before.
    EXPECT_EQ(g_tapeLengthTotal, 0);
}

TEST_F(RunSettingsTest, TapeLengthIgnoresSizeIndexWithoutTapeFactor) {
    // A hand-edited header can carry any byte; such a unit gets no tape.
    g_unitSize[0] = 200;
    g_unitSize[1] = 1;
    std::int32_t counts[UNIT_COUNT] = {1000, 1000};
    ComputeTapeLengths(counts);
    EXPECT_EQ(g_tapeLength[0], 0);
    // Unlike none, an unknown size affects its own unit alone; the next one is still computed.
    EXPECT_EQ(g_tapeLength[1], 270);
}

TEST_F(RunSettingsTest, NextTapeUnitWrapsAtTenAndAtNone) {
    EXPECT_EQ(NextTapeUnit(1), 2);
    EXPECT_EQ(NextTapeUnit(9), 10);
    EXPECT_EQ(NextTapeUnit(10), 1);
    // Units are numbered from 1 but the array from 0, so this is unit 3. Unit 2 would be followed
    // by it and goes back to 1 instead.
    g_unitSize[2] = SIZE_NONE;
    EXPECT_EQ(NextTapeUnit(2), 1);
}

} // namespace
