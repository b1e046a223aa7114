// tessaro-cli export [--accept-unterminated] FILE OUT.dst
//
// Writes the design as loading FILE gives it (a stitch file compiled first,
// an arranged design as arranged) back as a DST stitch file, so other
// embroidery software can open it; compiling OUT.dst gives the same move
// list back. OUT is written as WriteOutputFile says.
#include "cli/CliCommand.h"

#include "design/DesignReplace.h"
#include "design/DstExport.h"
#include "cli/FileIdentity.h"
#include "cli/LoadedDesign.h"

#include <iostream>

namespace {

// The header label: the design's own name, without its extension.
std::string LabelFor(const std::string& outPath) {
    std::string name = BaseNameOf(outPath);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

} // namespace

int RunExport(const std::vector<std::string>& given) {
    std::vector<std::string> args = given;
    const int accept = TakeFlag(args, OPTION_ACCEPT_UNTERMINATED);
    if (accept < 0 || args.size() != 2 || args[0].empty() || args[0][0] == '-' || args[1].empty() ||
        args[1][0] == '-')
        return UsageError(*FindCommand("export"));
    const std::string& path = args[0];
    const std::string& outPath = args[1];
    if (IsSameFile(path, outPath)) {
        ReportError(outPath + ": is the input file itself");
        return EXIT_REFUSED;
    }
    LoadedDesign design;
    DesignResult result = LoadDesignForTools(path, design, DesignCopy::WhenCompiling, accept == 1);
    if (!result.ok) {
        ReportError(path + ": " + result.Describe());
        return EXIT_REFUSED;
    }
    DstExportCounts counts;
    bool outputFault = false;
    result = WriteOutputFile(
        outPath,
        [&](BufferedWriter& out) {
            return WriteDstStitchFile(design.fd.Get(), out, LabelFor(path), counts);
        },
        &outputFault);
    if (!result.ok) {
        ReportError((outputFault ? outPath : path) + ": " + result.Describe());
        return EXIT_REFUSED;
    }
    if (counts.recordsInOtherForm > 0)
        std::cerr << "tessaro-cli: export: " << counts.recordsInOtherForm << " of "
                  << counts.records
                  << " records compile back with the same moves in the compile's own form "
                     "(sign bits set)"
                  << (counts.firstMoveDropped ? "; the first record's own move is dropped" : "")
                  << std::endl;
    return EXIT_OK;
}
