/*
 * Holds the process-wide run settings and the rules that derive values from them. One constant
 * table feeds both the definitions and the reset, so the two cannot drift apart in value. A design
 * header is copied into the settings and built back from them, one byte per value. The derived
 * limits, intervals and tape lengths do not follow by themselves: the matching function has to be
 * called after an index or size changes.
 */
#include "run/RunSettings.h"

#include "design/CompiledDesign.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

// The program-start value of every setting, in one place: the definitions
// below and ResetRunSettings both take them from here.
struct RunSettingsStart {
    std::int32_t unitSize[UNIT_COUNT];
    std::int32_t spareSetting;
    std::int32_t workAreaYIndex;
    std::int32_t colorStop;
    std::int32_t offsetOn;
    std::int32_t tSensor;
    std::int32_t repeatApplied;
    std::int32_t simulation;
    std::int32_t repeatCountX;
    std::int32_t repeatCountY;
    std::int32_t repeatIntervalXIndex;
    std::int32_t repeatIntervalYIndex;

    std::int32_t workAreaYLimit;
    std::int32_t repeatIntervalX;
    std::int32_t repeatIntervalY;
    std::int32_t designWidth;
    std::int32_t designHeight;
    std::int32_t tapeLength[UNIT_COUNT];
    std::int32_t tapeLengthTotal;
    std::int32_t repeatTotalX;
    std::int32_t repeatTotalY;

    // Texts are plain literals here, which keeps the table constexpr; the std::string globals make
    // their own copies.
    const char* designFileName;
    std::int32_t currentSize;
    std::int32_t setupAction;
    std::int32_t stopChoice;
    std::int32_t commErrorCode;
    const char* commErrorLine1;
    const char* commErrorLine2;

    std::uint8_t startupState;
    std::int32_t monitorType;
    const char* strResolution;
    std::int32_t screenWidth;
    std::int32_t screenHeight;
};

// Designated initialisers have to follow the order of the members above. Sizes and areas are table
// indexes, not lengths: unit 1 starts with index 1, a 2 mm sequin, unit 10 with index 4, a 5 mm
// one, and Y area index 4 stands for 50000, which is 500 mm.
constexpr RunSettingsStart START = {
    .unitSize = {1, 1, 2, 2, 3, 4, 1, 2, 3, 4},
    .spareSetting = 2,
    .workAreaYIndex = 4,
    .colorStop = 1,
    .offsetOn = 0,
    .tSensor = 1,
    .repeatApplied = 0,
    .simulation = 0,
    .repeatCountX = 1,
    .repeatCountY = 1,
    .repeatIntervalXIndex = 1,
    .repeatIntervalYIndex = 1,

    .workAreaYLimit = 0,
    .repeatIntervalX = 0,
    .repeatIntervalY = 0,
    .designWidth = 0,
    .designHeight = 0,
    .tapeLength = {},
    .tapeLengthTotal = 0,
    .repeatTotalX = 0,
    .repeatTotalY = 0,

    .designFileName = "",
    .currentSize = 1,
    .setupAction = 0,
    .stopChoice = 0,
    .commErrorCode = 100,
    .commErrorLine1 = "",
    .commErrorLine2 = "",

    .startupState = 1,
    .monitorType = 0,
    .strResolution = "",
    .screenWidth = 0,
    .screenHeight = 0,
};

// Both arrays must have the same length N, so a mismatch fails to compile instead of overrunning.
template <std::size_t N> void CopyUnits(std::int32_t (&to)[N], const std::int32_t (&from)[N]) {
    std::copy(std::begin(from), std::end(from), std::begin(to));
}

} // namespace

// An array cannot be initialised from another array, hence the element list. If UNIT_COUNT grows,
// the list has to grow too, or the added units start at 0, which is a real size index and not
// None.
std::int32_t g_unitSize[UNIT_COUNT] = {
    START.unitSize[0], START.unitSize[1], START.unitSize[2], START.unitSize[3], START.unitSize[4],
    START.unitSize[5], START.unitSize[6], START.unitSize[7], START.unitSize[8], START.unitSize[9]};
std::int32_t g_spareSetting = START.spareSetting;
std::int32_t g_workAreaYIndex = START.workAreaYIndex;
std::int32_t g_colorStop = START.colorStop;
std::int32_t g_offsetOn = START.offsetOn;
std::int32_t g_tSensor = START.tSensor;
std::int32_t g_repeatApplied = START.repeatApplied;
std::int32_t g_simulation = START.simulation;
std::int32_t g_repeatCountX = START.repeatCountX;
std::int32_t g_repeatCountY = START.repeatCountY;
std::int32_t g_repeatIntervalXIndex = START.repeatIntervalXIndex;
std::int32_t g_repeatIntervalYIndex = START.repeatIntervalYIndex;

// The derived values start at 0 although the indexes above already name a choice; they are filled
// in only when the derive functions run.
std::int32_t g_workAreaYLimit = START.workAreaYLimit;
std::int32_t g_repeatIntervalX = START.repeatIntervalX;
std::int32_t g_repeatIntervalY = START.repeatIntervalY;
std::int32_t g_designWidth = START.designWidth;
std::int32_t g_designHeight = START.designHeight;
std::int32_t g_tapeLength[UNIT_COUNT] = {
    START.tapeLength[0], START.tapeLength[1], START.tapeLength[2], START.tapeLength[3],
    START.tapeLength[4], START.tapeLength[5], START.tapeLength[6], START.tapeLength[7],
    START.tapeLength[8], START.tapeLength[9]};
std::int32_t g_tapeLengthTotal = START.tapeLengthTotal;
std::int32_t g_repeatTotalX = START.repeatTotalX;
std::int32_t g_repeatTotalY = START.repeatTotalY;

std::string g_designFileName = START.designFileName;
std::int32_t g_currentSize = START.currentSize;
std::int32_t g_setupAction = START.setupAction;
std::int32_t g_stopChoice = START.stopChoice;
std::int32_t g_commErrorCode = START.commErrorCode;
std::string g_commErrorLine1 = START.commErrorLine1;
std::string g_commErrorLine2 = START.commErrorLine2;

std::uint8_t g_startupState = START.startupState;
std::int32_t g_monitorType = START.monitorType;
std::string g_strResolution = START.strResolution;
std::int32_t g_screenWidth = START.screenWidth;
std::int32_t g_screenHeight = START.screenHeight;

// A new setting needs a line here as well as its definition, or it keeps its old value through a
// reset. Derived values go back to 0 and are not worked out again from the restored indexes.
void ResetRunSettings() {
    CopyUnits(g_unitSize, START.unitSize);
    g_spareSetting = START.spareSetting;
    g_workAreaYIndex = START.workAreaYIndex;
    g_colorStop = START.colorStop;
    g_offsetOn = START.offsetOn;
    g_tSensor = START.tSensor;
    g_repeatApplied = START.repeatApplied;
    g_simulation = START.simulation;
    g_repeatCountX = START.repeatCountX;
    g_repeatCountY = START.repeatCountY;
    g_repeatIntervalXIndex = START.repeatIntervalXIndex;
    g_repeatIntervalYIndex = START.repeatIntervalYIndex;

    g_workAreaYLimit = START.workAreaYLimit;
    g_repeatIntervalX = START.repeatIntervalX;
    g_repeatIntervalY = START.repeatIntervalY;
    g_designWidth = START.designWidth;
    g_designHeight = START.designHeight;
    CopyUnits(g_tapeLength, START.tapeLength);
    g_tapeLengthTotal = START.tapeLengthTotal;
    g_repeatTotalX = START.repeatTotalX;
    g_repeatTotalY = START.repeatTotalY;

    g_designFileName = START.designFileName;
    g_currentSize = START.currentSize;
    g_setupAction = START.setupAction;
    g_stopChoice = START.stopChoice;
    g_commErrorCode = START.commErrorCode;
    g_commErrorLine1 = START.commErrorLine1;
    g_commErrorLine2 = START.commErrorLine2;

    g_startupState = START.startupState;
    g_monitorType = START.monitorType;
    g_strResolution = START.strResolution;
    g_screenWidth = START.screenWidth;
    g_screenHeight = START.screenHeight;
}

// Takes the same path as a loaded header, so whatever that path leaves alone, such as the
// simulation switch, repeat counts and interval indexes, keeps its current value here too.
void ApplyFreshDesignSettings() {
    ApplyDesignHeader(FreshDesignHeader(0));
}

// Values are taken as they stand; the functions below check an index before they look it up in a
// table. g_workAreaYLimit still belongs to the old index until DeriveWorkAreaYLimit is called.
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
    // Table indexes 0..5 survive the round trip unchanged. Anything outside a byte wraps: 300 is
    // stored as 44 and -1 as 255.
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
    // Free Size has to be settled before the lookup: index 5 passes the validity check, but
    // Y_AREA_LIMIT has entries only for 0..4.
    if (g_workAreaYIndex == Y_AREA_FREE_SIZE) {
        g_workAreaYLimit = context == YLimitContext::DesignLoad ? Y_AREA_FREE_LIMIT_AT_LOAD
                                                                : Y_AREA_FREE_LIMIT_IN_PREFERENCES;
        return;
    }
    g_workAreaYLimit = Y_AREA_LIMIT[g_workAreaYIndex];
}

// Each axis is checked on its own, so a bad X index does not hold back Y. Index 5 is an ordinary
// entry here, giving 5000, or 50 mm.
void DeriveRepeatIntervals() {
    if (IsValidTableIndex(g_repeatIntervalXIndex))
        g_repeatIntervalX = REPEAT_INTERVAL[g_repeatIntervalXIndex];
    if (IsValidTableIndex(g_repeatIntervalYIndex))
        g_repeatIntervalY = REPEAT_INTERVAL[g_repeatIntervalYIndex];
}

int NextTapeUnit(int unit) {
    const int next = unit + 1;
    // The range test has to come first: for unit 10 it stops the lookup from reading past the
    // array. With unit 4 sized None, unit 3 is followed by unit 1.
    if (next > UNIT_COUNT || g_unitSize[next - 1] == SIZE_NONE)
        return 1;
    return next;
}

// Works in two passes: the first stores whole millimetres per unit, the second turns them into
// centimetres and adds them up. g_currentSize serves as the working variable, which is why it is
// changed by the call.
void ComputeTapeLengths(const std::int32_t unitCounts[UNIT_COUNT]) {
    for (int k = 0; k < UNIT_COUNT; ++k) {
        g_currentSize = g_unitSize[k];
        // The first None ends the units in use: every later unit gets length 0, even if it has a
        // size of its own. Clearing them also removes lengths left from an earlier call.
        if (g_currentSize == SIZE_NONE) {
            for (int rest = k; rest < UNIT_COUNT; ++rest)
                g_tapeLength[rest] = 0;
            break;
        }
        // None is already handled, so this catches indexes outside 0..5, which would read past the
        // factor table.
        if (!IsSequinSizeIndex(g_currentSize)) {
            g_tapeLength[k] = 0;
            continue;
        }
        // Double product of the integer count and the single-precision factor,
        // truncated toward zero: 1000 x 4.7f gives 4699 mm.
        const double millimetres = static_cast<double>(unitCounts[k]) *
                                   static_cast<double>(SIZE_TAPE_PER_SEQUIN_MM[g_currentSize]);
        // The cap comes before the cast because converting a double beyond the int32 range is
        // undefined behaviour.
        constexpr double LIMIT = std::numeric_limits<std::int32_t>::max();
        g_tapeLength[k] = static_cast<std::int32_t>(millimetres < LIMIT ? millimetres : LIMIT);
    }
    std::int64_t total = 0;
    for (int k = 0; k < UNIT_COUNT; ++k) {
        // Each unit is truncated before it is added, so the total matches the sum of the lengths
        // shown per unit: two units of 4699 mm give 469 + 469 = 938 cm, not 939.
        g_tapeLength[k] /= 10;
        total += g_tapeLength[k];
    }
    // Ten capped units reach at most 2147483640, just below the int32 limit; the 64-bit sum and
    // the cap keep the total in range if UNIT_COUNT grows.
    g_tapeLengthTotal = static_cast<std::int32_t>(total < std::numeric_limits<std::int32_t>::max()
                                                      ? total
                                                      : std::numeric_limits<std::int32_t>::max());
}
