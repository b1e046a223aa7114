#include "cli/DesignSummary.h"

#include "design/CompiledDesign.h"
#include "design/DesignReplace.h"
#include "cli/ScratchFolder.h"
#include "cli/SourceOffsets.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <vector>

namespace {

DesignResult SummarizeCompiled(int fd, DesignSummary& summary) {
    DesignHeader header;
    DesignResult result = ReadDesignHeader(fd, header);
    if (!result.ok)
        return result;
    ResetRunSettings();
    ApplyDesignHeader(header);
    result = WalkDesignStatistics(fd, summary.stats);
    if (!result.ok)
        return result;
    ApplyDesignStatistics(summary.stats);
    for (int k = 0; k < UNIT_COUNT; ++k) {
        summary.unitSize[k] = g_unitSize[k];
        summary.tapeLength[k] = g_tapeLength[k];
    }
    summary.tapeLengthTotal = g_tapeLengthTotal;
    summary.designWidth = g_designWidth;
    summary.designHeight = g_designHeight;
    return DesignResult::Ok();
}

} // namespace

DesignResult SummarizeDesign(const std::string& path, DesignSummary& summary) {
    DesignResult result = CheckNotMisreadStitchFile(path);
    if (!result.ok)
        return result;
    UniqueFd in = OpenDesignPath(path, O_RDONLY, result);
    if (!result.ok)
        return result;
    if (IsCompiledDesign(in.Get())) {
        summary.kind = "compiled";
        return SummarizeCompiled(in.Get(), summary);
    }

    ScratchFolder scratch;
    if (scratch.Path().empty())
        return DesignResult::Fail("cannot create a temporary folder");
    const std::string compiledPath = scratch.Path() + "/design.dat";
    const DesignExport exported = ExportCompiledDesign(path, compiledPath);
    if (!exported.result.ok)
        return exported.result;
    summary.kind = StitchKindName(exported.kind);
    UniqueFd compiled = OpenDesignPath(compiledPath, O_RDONLY, result);
    if (!result.ok)
        return result;
    return InTermsOfSource(path, SummarizeCompiled(compiled.Get(), summary));
}
