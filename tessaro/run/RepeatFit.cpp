/*
 * Adds up the length of copies and gaps per axis in 64 bits, judges the fit on those exact totals,
 * and stores saturated ones in the run settings, where a failed check also resets the counts.
 */
#include "run/RepeatFit.h"

#include "run/RunSettings.h"

#include <limits>

namespace {

// |a * b| without overflow: a design size times a count can pass the 32-bit range.
std::int64_t AbsProduct(std::int32_t a, std::int32_t b) {
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    return product < 0 ? -product : product;
}

std::int32_t Saturate(std::int64_t value) {
    constexpr std::int64_t MAX = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value > MAX ? MAX : value);
}

} // namespace

RepeatFit ComputeRepeatFit(const RepeatFitInputs& in) {
    // Separate absolute values keep a negative width from cancelling the gap: width -3000, gap 200
    // and 3 copies need 9000 + 600 = 9600.
    const std::int64_t totalX =
        AbsProduct(in.designWidth, in.countX) + AbsProduct(in.intervalX, in.countX);
    const std::int64_t totalY =
        AbsProduct(in.designHeight, in.countY) + AbsProduct(in.intervalY, in.countY);
    RepeatFit fit;
    fit.totalX = Saturate(totalX);
    fit.totalY = Saturate(totalY);
    fit.fits = totalX <= g_workAreaX && totalY <= in.workAreaYLimit;
    return fit;
}

// Takes the intervals as they stand, without calling DeriveRepeatIntervals first.
RepeatFitInputs RepeatFitInputsFromRunSettings() {
    RepeatFitInputs in;
    in.designWidth = g_designWidth;
    in.designHeight = g_designHeight;
    in.countX = g_repeatCountX;
    in.countY = g_repeatCountY;
    in.intervalX = g_repeatIntervalX;
    in.intervalY = g_repeatIntervalY;
    in.workAreaYLimit = g_workAreaYLimit;
    return in;
}

bool CheckRepeatFitOfRunSettings() {
    const RepeatFit fit = ComputeRepeatFit(RepeatFitInputsFromRunSettings());
    g_repeatTotalX = fit.totalX;
    g_repeatTotalY = fit.totalY;
    // The stored totals remain those of the refused arrangement, not of the single copy.
    if (!fit.fits) {
        g_repeatCountY = 1;
        g_repeatCountX = 1;
    }
    return fit.fits;
}
