#include "cli/LoadedDesign.h"

#include "design/CompiledDesign.h"
#include "design/DesignReplace.h"
#include "run/RunSettings.h"
#include "cli/SourceOffsets.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

DesignResult LoadDesignForTools(const std::string& path, LoadedDesign& design, DesignCopy copy) {
    if (design.scratch.Path().empty())
        return DesignResult::Fail("cannot create a temporary folder");
    DesignResult result = CheckNotMisreadStitchFile(path);
    if (!result.ok)
        return result;
    UniqueFd in = OpenDesignPath(path, O_RDONLY, result);
    if (!result.ok)
        return result;

    ResetRunSettings();
    const bool compiled = IsCompiledDesign(in.Get());
    design.kind = "compiled";
    if (compiled && copy == DesignCopy::WhenCompiling) {
        design.compiledPath = path;
        design.fd = std::move(in);
    } else {
        in.Reset();
        design.compiledPath = design.scratch.Path() + "/design.dat";
        const DesignExport exported = ExportCompiledDesign(path, design.compiledPath);
        if (!exported.result.ok)
            return exported.result;
        if (!compiled)
            design.kind = StitchKindName(exported.kind);
        design.fd = OpenDesignPath(design.compiledPath, O_RDONLY, result);
        if (!result.ok)
            return result;
    }
    result = ReadDesignHeader(design.fd.Get(), design.header);
    if (!result.ok)
        return result;
    if (compiled)
        ApplyDesignHeader(design.header);
    else
        ApplyFreshDesignSettings();
    DeriveWorkAreaYLimit(YLimitContext::DesignLoad);
    DeriveRepeatIntervals();
    result = WalkDesignStatistics(design.fd.Get(), design.stats);
    if (!result.ok)
        return InTermsOfSource(path, result);
    ApplyDesignStatistics(design.stats);
    return DesignResult::Ok();
}
