// tessaro-cli compile [--accept-unterminated] IN OUT
#include "cli/CliCommand.h"

#include "design/DesignInput.h"
#include "design/DesignReplace.h"
#include "cli/LoadedDesign.h"
#include "cli/SourceOffsets.h"

// Checks the input first, then exports it by path, and reports doubts about the stitch file only
// once the export has succeeded. Those reports leave the status at EXIT_OK.
int RunCompile(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    const int accept = TakeFlag(args, OPTION_ACCEPT_UNTERMINATED);
    // TakeFlag has removed the flag, so exactly IN and OUT must remain; -1 means the flag was
    // repeated.
    if (args.size() != 2 || accept < 0)
        return UsageError(*FindCommand("compile"));
    DesignResult checked;
    {
        UniqueFd in = OpenDesignInput(args[0], checked);
        // Runs only on an opened input, so a failure to open keeps its own reason in checked.
        if (checked.ok)
            checked = CheckNotMisreadStitchFile(in.Get());
    }
    if (!checked.ok) {
        ReportError(args[0] + ": " + checked.Describe());
        return EXIT_REFUSED;
    }
    StitchDecodeOptions options;
    options.fileName = BaseNameOf(args[0]);
    options.acceptUnterminated = accept == 1;
    const DesignExport exported = ExportCompiledDesign(args[0], args[1], options);
    if (!exported.result.ok) {
        // Names the file the export result gives, which need not be args[0].
        ReportError(exported.file + ": " +
                    WithUnterminatedHint(exported.stitch, exported.result).Describe());
        return EXIT_REFUSED;
    }
    ReportStitchKindDoubt(args[0], exported.stitch);
    if (exported.stitch.unterminated.found)
        ReportError("compile: " + args[0] + " taken up to its last whole record: " +
                    DescribeUnterminated(exported.stitch.unterminated));
    return EXIT_OK;
}
