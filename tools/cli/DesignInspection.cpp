/*
 * Reports a design's kind, statistics, unit sizes and tape lengths. A compiled design is read
 * through the descriptor already open, while any other input is first exported to a temporary
 * folder that goes away on return. Both routes end in InspectCompiled, which works through the
 * process-wide run settings and copies the results out of them, so each successful inspection
 * replaces the settings left by the one before.
 */
#include "DesignInspection.h"

#include "CompiledDesign.h"
#include "DesignReplace.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <vector>

namespace {

// A private folder under $TMPDIR, removed with its contents.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessaro-cli-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        // mkdtemp fills in the X's in place, hence the writable, null-terminated copy. On failure
        // m_path stays empty, which is what InspectDesign tests for.
        if (::mkdtemp(buffer.data()))
            m_path = buffer.data();
    }
    ~ScratchFolder() {
        if (!m_path.empty()) {
            // The error_code overload reports failure without throwing a filesystem error out of
            // the destructor.
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

DesignResult InspectCompiled(int fd, DesignInspection& inspection) {
    DesignHeader header;
    DesignResult result = ReadDesignHeader(fd, header);
    if (!result.ok)
        return result;
    // The reset comes before the header so that settings of an earlier design do not linger under
    // this one.
    ResetRunSettings();
    ApplyDesignHeader(header);
    result = WalkDesignStatistics(fd, inspection.stats);
    if (!result.ok)
        return result;
    ApplyDesignStatistics(inspection.stats);
    for (int k = 0; k < UNIT_COUNT; ++k) {
        inspection.unitSize[k] = g_unitSize[k];
        inspection.tapeLength[k] = g_tapeLength[k];
    }
    inspection.tapeLengthTotal = g_tapeLengthTotal;
    inspection.designWidth = g_designWidth;
    inspection.designHeight = g_designHeight;
    return DesignResult::Ok();
}

} // namespace

DesignResult InspectDesign(const std::string& path, DesignInspection& inspection) {
    DesignResult result;
    UniqueFd in = OpenDesignPath(path, O_RDONLY, result);
    if (!result.ok)
        return result;
    if (IsCompiledDesign(in.Get())) {
        inspection.kind = "compiled";
        return InspectCompiled(in.Get(), inspection);
    }

    // Declared before `compiled`, so it is destroyed after it: the descriptor goes first, then the
    // folder.
    ScratchFolder scratch;
    if (scratch.Path().empty())
        return DesignResult::Fail("cannot create a temporary folder");
    const std::string compiledPath = scratch.Path() + "/design.dat";
    const DesignExport exported = ExportCompiledDesign(path, compiledPath);
    if (!exported.result.ok)
        return exported.result;
    inspection.kind = StitchKindName(exported.kind);
    UniqueFd compiled = OpenDesignPath(compiledPath, O_RDONLY, result);
    if (!result.ok)
        return result;
    return InspectCompiled(compiled.Get(), inspection);
}
