// tessaro-cli compile IN OUT
#include "cli/CliCommand.h"

#include "design/DesignReplace.h"
#include "cli/SourceOffsets.h"

int RunCompile(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return UsageError(*FindCommand("compile"));
    if (const DesignResult misread = CheckNotMisreadStitchFile(args[0]); !misread.ok) {
        ReportError(args[0] + ": " + misread.Describe());
        return EXIT_REFUSED;
    }
    const DesignExport exported = ExportCompiledDesign(args[0], args[1]);
    if (!exported.result.ok) {
        ReportError(args[0] + ": " + exported.result.Describe());
        return EXIT_REFUSED;
    }
    return EXIT_OK;
}
