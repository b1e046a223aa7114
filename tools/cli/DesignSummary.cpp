/*
 * Loads a design and copies what the tools report into a plain struct that outlives it. Sizes and
 * tape lengths come from the process-wide settings the load has just filled, so they must be
 * copied before another load replaces them. A refused load leaves the summary untouched.
 */
#include "cli/DesignSummary.h"

#include "cli/LoadedDesign.h"
#include "run/RunSettings.h"

DesignResult SummarizeDesign(const std::string& path, DesignSummary& summary,
                             bool acceptUnterminated) {
    LoadedDesign design;
    const DesignResult result =
        LoadDesignForTools(path, design, DesignCopy::WhenCompiling, acceptUnterminated);
    if (!result.ok)
        return result;
    summary.kind = design.kind;
    summary.kindReason = design.kindReason;
    summary.unterminated = design.stitch.unterminated.found;
    if (summary.unterminated)
        summary.unterminatedText = DescribeUnterminated(design.stitch.unterminated);
    summary.stats = design.stats;
    for (int k = 0; k < UNIT_COUNT; ++k) {
        summary.unitSize[k] = g_unitSize[k];
        summary.tapeLength[k] = g_tapeLength[k];
    }
    summary.tapeLengthTotal = g_tapeLengthTotal;
    summary.designWidth = g_designWidth;
    summary.designHeight = g_designHeight;
    return DesignResult::Ok();
}
