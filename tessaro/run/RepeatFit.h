// Whether a repeat arrangement fits the work area: the check the Repeat
// setting dialog makes at every count button, shared with tessaro-cli.
#pragma once

#include <cstdint>

struct RepeatFitInputs {
    std::int32_t designWidth = 0;  // g_designWidth: zero or negative
    std::int32_t designHeight = 0; // g_designHeight: zero or positive
    std::int32_t countX = 1;
    std::int32_t countY = 1;
    std::int32_t intervalX = 0; // 0.01 mm
    std::int32_t intervalY = 0;
    std::int32_t workAreaYLimit = 0;
};

struct RepeatFit {
    // Length the arrangement needs on each axis, saturated at INT32_MAX.
    std::int32_t totalX = 0;
    std::int32_t totalY = 0;
    bool fits = false;
};

// A copy count of n is charged n gaps; a total equal to the limit fits. The
// X limit is g_workAreaX. Computed in 64 bits, so huge designs never wrap
// around into a fit.
RepeatFit ComputeRepeatFit(const RepeatFitInputs& in);

// The inputs as the run settings hold them now (g_designWidth, g_repeatCountX,
// g_repeatIntervalX, g_workAreaYLimit, ...).
RepeatFitInputs RepeatFitInputsFromRunSettings();

// The dialog's check on the run settings: sets g_repeatTotalX/Y and, when the
// arrangement does not fit, drops g_repeatCountX/Y back to 1. True when it fits.
bool CheckRepeatFitOfRunSettings();
