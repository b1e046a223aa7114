// The program's entry point: the command line is read before the window
// toolkit starts (--help and --version need no display), a file that cannot
// be loaded and a missing display are said in words before any window; the
// toolkit then sees only the program's name and the file to open.
#include "platform/config/ConfigPaths.h"
#include "platform/config/MachineLineFile.h"
#include "platform/display/DisplayCheck.h"
#include "platform/process/TerminationSignals.h"
#include "platform/serial/LineRelease.h"
#include "platform/serial/PortNames.h"
#include "ProjectVersion.h"
#include "shell/Tessaro.h"
#include "shell/TessaroCommandLine.h"

#include <cstdio>
#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(CTessaroApp);

int main(int argc, char** argv) {
    const TessaroCommandLine line =
        ParseTessaroCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
    case TessaroCommandLine::Action::Help:
        std::fputs(TessaroUsageText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case TessaroCommandLine::Action::Version:
        std::printf("tessaro %s\n", PROJECT_VERSION_TEXT);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case TessaroCommandLine::Action::Refused:
        std::fprintf(stderr, "tessaro: %s\n%s", line.error.c_str(), TessaroUsageText().c_str());
        return 2;
    case TessaroCommandLine::Action::Run:
        break;
    }
    if (!line.documentPath.empty()) {
        const std::string refused = CheckDocumentPath(line.documentPath);
        if (!refused.empty()) {
            std::fprintf(stderr, "tessaro: %s\n", refused.c_str());
            return 2;
        }
    }
    if (const std::string noDisplay = platform::DisplayUnavailableReason(); !noDisplay.empty()) {
        std::fprintf(stderr,
                     "tessaro: the window needs a display, and none can be reached (%s); "
                     "--help and --version work without one, and tessaro-cli offers the "
                     "design tools\n",
                     noDisplay.c_str());
        return 1;
    }
    platform::SetCommandLinePortDevice(line.portDevice);
    platform::SetRememberedPortDevice(platform::ReadMachineLineChoice(platform::MachineLinePath()));
    // A run keeps where it stands before the signal ends the program; the
    // line's exclusive flag is handed back last.
    platform::WatchTerminationSignals(platform::ReleaseExclusiveLines);
    std::vector<char*> toolkitArguments{argv[0]};
    std::string document = line.documentPath;
    if (!document.empty())
        toolkitArguments.push_back(document.data());
    toolkitArguments.push_back(nullptr);
    int toolkitCount = static_cast<int>(toolkitArguments.size()) - 1;
    // The toolkit answers -1 when it cannot start (no display, a refused
    // start-up); the program's own failure status is 1.
    const int status = wxEntry(toolkitCount, toolkitArguments.data());
    return status < 0 ? 1 : status;
}
