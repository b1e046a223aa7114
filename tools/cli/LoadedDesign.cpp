#include "LoadedDesign.h"

#include "CompiledDesign.h"
#include "DesignReplace.h"
#include "RunSettings.h"
#include "SourceOffsets.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

DesignResult LoadDesignForTools(const std::string& path, LoadedDesign& design) {
    if (design.scratch.Path().empty())
        return DesignResult::Fail("cannot create a temporary folder");
    DesignResult result = CheckNotMisreadStitchFile(path);
    if (!result.ok)
        return result;
    UniqueFd in = OpenDesignPath(path, O_RDONLY, result);
    if (!result.ok)
        return result;

    ResetRunSettings();
    if (IsCompiledDesign(in.Get())) {
        design.kind = "compiled";
        DesignHeader header;
        result = ReadDesignHeader(in.Get(), header);
        if (!result.ok)
            return result;
        ApplyDesignHeader(header);
        design.fd = std::move(in);
    } else {
        const std::string compiledPath = design.scratch.Path() + "/design.dat";
        const DesignExport exported = ExportCompiledDesign(path, compiledPath);
        if (!exported.result.ok)
            return exported.result;
        design.kind = StitchKindName(exported.kind);
        design.fd = OpenDesignPath(compiledPath, O_RDONLY, result);
        if (!result.ok)
            return result;
        ApplyFreshDesignSettings();
    }
    DeriveWorkAreaYLimit(YLimitContext::DesignLoad);
    DeriveRepeatIntervals();
    result = WalkDesignStatistics(design.fd.Get(), design.stats);
    if (!result.ok)
        return InTermsOfSource(path, result);
    ApplyDesignStatistics(design.stats);
    return DesignResult::Ok();
}
