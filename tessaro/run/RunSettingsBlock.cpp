/*
 * Copies the current run settings into a block value, unit by unit in the same order, and adds the
 * caller's move count unchanged.
 */
#include "run/RunSettings.h"
#include "run/RunSettingsBlock.h"

SettingsBlockValues SettingsBlockFromRunSettings(int32_t moveCount) {
    SettingsBlockValues values;
    values.colorStop = g_colorStop;
    for (int unit = 0; unit < UNIT_COUNT; ++unit) {
        values.unitSize[unit] = g_unitSize[unit];
    }
    values.tSensor = g_tSensor;
    values.offsetOn = g_offsetOn;
    values.spareSetting = g_spareSetting;
    values.moveCount = moveCount;
    return values;
}
