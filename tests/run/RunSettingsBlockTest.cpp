// The settings block's values come from the process-wide run settings.
#include "run/RunSettings.h"
#include "run/RunSettingsBlock.h"

#include <gtest/gtest.h>

namespace {

TEST(SettingsBlock, TakesTheRunSettings) {
    g_colorStop = 1;
    for (int unit = 0; unit < UNIT_COUNT; ++unit) {
        g_unitSize[unit] = unit < 3 ? unit : SIZE_NONE;
    }
    g_tSensor = 0;
    g_offsetOn = 1;
    g_spareSetting = 2;
    const SettingsBlock block = BuildSettingsBlock(SettingsBlockFromRunSettings(1000));
    // The seven units set to SIZE_NONE show up as 5. The argument 1000 is 0x03E8 and goes in low
    // byte first, as 0xE8 and then 0x03.
    const SettingsBlock expected = {120, 1, 0, 1, 2, 5,    5,    5,   5,  5,
                                    5,   5, 0, 1, 2, 0xE8, 0x03, 100, 130};
    EXPECT_EQ(block, expected);
    // The settings are globals, so later tests would otherwise see these values.
    ResetRunSettings();
}

} // namespace
