/*
 * Turns a path into an open descriptor on a compiled design, and sets the process-wide run
 * settings to match it. Compiled input can be read in place; anything else is exported into the
 * scratch folder and read from there. The settings are then reset, filled, completed by the
 * derived values and used for the statistics walk, in that order. As they belong to the whole
 * process, loading a second design replaces those of the first.
 */
#include "cli/LoadedDesign.h"

#include "cli/CliCommand.h"

#include "design/CompiledDesign.h"
#include "design/DesignInput.h"
#include "design/DesignReplace.h"
#include "run/RunSettings.h"
#include "cli/SourceOffsets.h"

#include <fcntl.h>

// Only the message is replaced, and only for a failure with the end code missing; other results
// pass through unchanged.
DesignResult WithUnterminatedHint(const StitchConversion& stitch, DesignResult result) {
    if (!result.ok && stitch.endCodeMissing)
        result.message = DescribeUnterminated(stitch.unterminated) +
                         "; --accept-unterminated takes the design up to its last whole record";
    return result;
}

void ReportStitchKindDoubt(const std::string& path, const StitchConversion& stitch) {
    const std::string doubt = DescribeDstDespiteDsbName(stitch);
    if (!doubt.empty())
        ReportError(path + ": " + doubt);
}

DesignResult LoadDesignForTools(const std::string& path, LoadedDesign& design, DesignCopy copy,
                                bool acceptUnterminated) {
    if (!design.scratch.Ok())
        return DesignResult::Fail(design.scratch.Error());
    DesignResult result;
    UniqueFd in = OpenDesignInput(path, result);
    if (!result.ok)
        return result;
    result = CheckNotMisreadStitchFile(in.Get());
    if (!result.ok)
        return result;

    // The refusals above return before this reset.
    ResetRunSettings();
    design.compiledInput = IsCompiledDesign(in.Get());
    // Assumed for now; a stitch file gets its own kind and reason after the export.
    design.kind = "compiled";
    design.kindReason = "byte 256 holds 100, the mark of a compiled design";
    // With DesignCopy::Always a compiled input takes the other branch too.
    if (design.compiledInput && copy == DesignCopy::WhenCompiling) {
        design.compiledPath = path;
        design.fd = std::move(in);
    } else {
        in.Reset();
        design.compiledPath = design.scratch.File("design.dat");
        StitchDecodeOptions options;
        options.fileName = BaseNameOf(path);
        options.acceptUnterminated = acceptUnterminated;
        const DesignExport exported = ExportCompiledDesign(path, design.compiledPath, options);
        // Stored before the check, so the caller has the decoding details after a failure as well.
        design.stitch = exported.stitch;
        if (!exported.result.ok)
            return WithUnterminatedHint(exported.stitch, exported.result);
        if (!design.compiledInput) {
            design.kind = StitchKindName(exported.kind);
            design.kindReason = DescribeStitchKind(exported.stitch);
            // Keeps what follows the first colon and blank, which the text must contain.
            design.kindReason = design.kindReason.substr(design.kindReason.find(": ") + 2);
        }
        design.fd = OpenDesignPath(design.compiledPath, O_RDONLY, result);
        if (!result.ok)
            return result;
    }
    result = ReadDesignHeader(design.fd.Get(), design.header);
    if (!result.ok)
        return result;
    // The header is read either way, but its values are applied only when the input was already
    // compiled.
    if (design.compiledInput)
        ApplyDesignHeader(design.header);
    else
        ApplyFreshDesignSettings();
    DeriveWorkAreaYLimit(YLimitContext::DesignLoad);
    DeriveRepeatIntervals();
    result = WalkDesignStatistics(design.fd.Get(), design.stats);
    if (!result.ok)
        return InTermsOfSource(path, design, result);
    ApplyDesignStatistics(design.stats);
    ReportStitchKindDoubt(path, design.stitch);
    return DesignResult::Ok();
}
