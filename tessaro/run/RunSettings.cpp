#include "RunSettings.h"

#include "CompiledDesign.h"

#include <limits>

namespace {

constexpr std::int32_t START_UNIT_SIZES[UNIT_COUNT] = {1, 1, 2, 2, 3, 4, 1, 2, 3, 4};

} // namespace

std::int32_t g_unitSize[UNIT_COUNT] = {1, 1, 2, 2, 3, 4, 1, 2, 3, 4};
std::int32_t g_spareSetting = 2;
std::int32_t g_workAreaYIndex = 4;
std::int32_t g_colorStop = 1;
std::int32_t g_offsetOn = 0;
std::int32_t g_tSensor = 1;
std::int32_t g_repeatApplied = 0;
std::int32_t g_simulation = 0;
std::int32_t g_repeatCountX = 1;
std::int32_t g_repeatCountY = 1;
std::int32_t g_repeatIntervalXIndex = 1;
std::int32_t g_repeatIntervalYIndex = 1;

std::int32_t g_workAreaYLimit = 0;
std::int32_t g_repeatIntervalX = 0;
std::int32_t g_repeatIntervalY = 0;
std::int32_t g_designWidth = 0;
std::int32_t g_designHeight = 0;
std::int32_t g_tapeLength[UNIT_COUNT] = {};
std::int32_t g_tapeLengthTotal = 0;
std::int32_t g_repeatTotalX = 0;
std::int32_t g_repeatTotalY = 0;

std::string g_designFileName;
std::int32_t g_currentSize = 1;
std::int32_t g_setupAction = 0;
std::int32_t g_stopChoice = 0;
std::int32_t g_commErrorCode = 100;
std::string g_commErrorLine1;
std::string g_commErrorLine2;

std::uint8_t g_startupState = 1;
std::int32_t g_monitorType = 0;
std::string g_strResolution;
std::int32_t g_screenWidth = 0;
std::int32_t g_screenHeight = 0;

void ResetRunSettings() {
    for (int i = 0; i < UNIT_COUNT; ++i) {
        g_unitSize[i] = START_UNIT_SIZES[i];
        g_tapeLength[i] = 0;
    }
    g_spareSetting = 2;
    g_workAreaYIndex = 4;
    g_colorStop = 1;
    g_offsetOn = 0;
    g_tSensor = 1;
    g_repeatApplied = 0;
    g_simulation = 0;
    g_repeatCountX = 1;
    g_repeatCountY = 1;
    g_repeatIntervalXIndex = 1;
    g_repeatIntervalYIndex = 1;

    g_workAreaYLimit = 0;
    g_repeatIntervalX = 0;
    g_repeatIntervalY = 0;
    g_designWidth = 0;
    g_designHeight = 0;
    g_tapeLengthTotal = 0;
    g_repeatTotalX = 0;
    g_repeatTotalY = 0;

    g_designFileName.clear();
    g_currentSize = 1;
    g_setupAction = 0;
    g_stopChoice = 0;
    g_commErrorCode = 100;
    g_commErrorLine1.clear();
    g_commErrorLine2.clear();

    g_startupState = 1;
    g_monitorType = 0;
    g_strResolution.clear();
    g_screenWidth = 0;
    g_screenHeight = 0;
}

void ApplyFreshDesignSettings() {
    ApplyDesignHeader(FreshDesignHeader(0));
}

void ApplyDesignHeader(const DesignHeader& header) {
    for (int i = 0; i < UNIT_COUNT; ++i)
        g_unitSize[i] = header.unitSize[i];
    g_spareSetting = header.spareSetting;
    g_workAreaYIndex = header.workAreaYIndex;
    g_colorStop = header.colorStop;
    g_offsetOn = header.offsetOn;
    g_tSensor = header.tSensor;
    g_repeatApplied = header.repeatApplied;
}

DesignHeader DesignHeaderFromSettings(std::uint8_t marker, std::uint16_t recordCount) {
    const auto low = [](std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); };
    DesignHeader header;
    header.marker = marker;
    for (int i = 0; i < UNIT_COUNT; ++i)
        header.unitSize[i] = low(g_unitSize[i]);
    header.spareSetting = low(g_spareSetting);
    header.workAreaYIndex = low(g_workAreaYIndex);
    header.colorStop = low(g_colorStop);
    header.offsetOn = low(g_offsetOn);
    header.tSensor = low(g_tSensor);
    header.repeatApplied = low(g_repeatApplied);
    header.recordCount = recordCount;
    return header;
}

void DeriveWorkAreaYLimit(YLimitContext context) {
    if (!IsValidTableIndex(g_workAreaYIndex))
        return;
    if (g_workAreaYIndex == Y_AREA_FREE_SIZE) {
        g_workAreaYLimit = context == YLimitContext::DesignLoad ? Y_AREA_FREE_LIMIT_AT_LOAD
                                                                : Y_AREA_FREE_LIMIT_IN_PREFERENCES;
        return;
    }
    g_workAreaYLimit = Y_AREA_LIMIT[g_workAreaYIndex];
}

void DeriveRepeatIntervals() {
    if (IsValidTableIndex(g_repeatIntervalXIndex))
        g_repeatIntervalX = REPEAT_INTERVAL[g_repeatIntervalXIndex];
    if (IsValidTableIndex(g_repeatIntervalYIndex))
        g_repeatIntervalY = REPEAT_INTERVAL[g_repeatIntervalYIndex];
}

int NextTapeUnit(int unit) {
    const int next = unit + 1;
    if (next > UNIT_COUNT || g_unitSize[next - 1] == SIZE_NONE)
        return 1;
    return next;
}

void ComputeTapeLengths(const std::int32_t unitCounts[UNIT_COUNT]) {
    for (int k = 0; k < UNIT_COUNT; ++k) {
        g_currentSize = g_unitSize[k];
        if (g_currentSize == SIZE_NONE) {
            for (int rest = k; rest < UNIT_COUNT; ++rest)
                g_tapeLength[rest] = 0;
            break;
        }
        if (!IsSequinSizeIndex(g_currentSize)) {
            g_tapeLength[k] = 0;
            continue;
        }
        // Double product of the integer count and the single-precision factor,
        // truncated toward zero: 1000 x 4.7f gives 4699 mm.
        const double millimetres = static_cast<double>(unitCounts[k]) *
                                   static_cast<double>(SIZE_TAPE_PER_SEQUIN_MM[g_currentSize]);
        constexpr double LIMIT = std::numeric_limits<std::int32_t>::max();
        g_tapeLength[k] = static_cast<std::int32_t>(millimetres < LIMIT ? millimetres : LIMIT);
    }
    std::int64_t total = 0;
    for (int k = 0; k < UNIT_COUNT; ++k) {
        g_tapeLength[k] /= 10;
        total += g_tapeLength[k];
    }
    g_tapeLengthTotal = static_cast<std::int32_t>(total < std::numeric_limits<std::int32_t>::max()
                                                      ? total
                                                      : std::numeric_limits<std::int32_t>::max());
}
