// bench-run: a whole run of the operator program over the emulator running
// flat out, drawing on: the real window (on a display; scripts run it under
// xvfb-run) loads a design of N records through the seams and SENDs it. The
// time from each 27 the emulator writes to the end of the packet that
// answers it is set against the floor of a bare reader thread that writes
// each byte of the packet on its own, measured in the same run.
//
// Usage: bench-run [records] (default 20000).
#include "RunFigures.h"

#include "dialogs/Designed_INIT.h"
#include "platform/window/FileOpenDialog.h"
#include "machine-sim/MachineSim.h"
#include "shell/MainFrm.h"
#include "run/RunSettings.h"
#include "StitchBuilders.h"
#include "shell/Tessaro.h"
#include "shell/TessaroView.h"
#include "dialogs/WorkEND.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace benchsupport;

namespace {

// Small moves in a wandering line, a colour change every 2000 records.
Bytes BenchDesign(int records) {
    CompiledBuilder design;
    design.Origin();
    for (int i = 1; i < records - 1; ++i) {
        const int dx = (i * 37) % 301 - 150;
        const int dy = (i * 53) % 201 - 100;
        if (i % 2000 == 0)
            design.ColorChange(dx, dy);
        else
            design.Move(dx, dy);
    }
    design.End();
    return design.Data();
}

bool WaitForStartup() {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (g_startupState != 0) {
        if (Clock::now() > deadline)
            return false;
        wxTheApp->Yield(true);
        wxMilliSleep(2);
    }
    return true;
}

// A machine faster than any real one still takes a moment to work a move;
// the program draws and refreshes the screen meanwhile.
constexpr std::chrono::microseconds MOVE_TIME{3000};

bool RunProgram(int records, std::vector<double>& micros, double& seconds) {
    machinesim::Options options = FlatOut();
    options.runMoveTime = MOVE_TIME;
    machinesim::MachineSim sim(options);
    std::string error;
    if (!sim.start(error)) {
        std::fprintf(stderr, "bench-run: %s\n", error.c_str());
        return false;
    }
    TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    setenv("TESSARO_PORT", sim.slavePath().c_str(), 1);
    const std::string path = dir.File("bench.dat");
    WriteWholeFile(path, BenchDesign(records));

    wxApp::SetInstance(new CTessaroApp);
    int argc = 1;
    char name[] = "bench-run";
    char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit() || !WaitForStartup()) {
        std::fprintf(stderr, "bench-run: the program did not start (is there a display?)\n");
        return false;
    }
    CTessaroView& view = *TheTessaroApp().GetMainFrame()->GetView();
    if (view.m_bMachineReady != 1) {
        std::fprintf(stderr, "bench-run: the emulator did not answer the status query\n");
        return false;
    }
    int setups = 0;
    bool finished = false;
    platform::ScopedFileDialogHook file(
        [&](const platform::FileDialogRequest&) { return std::optional<std::string>(path); });
    ScopedModalHook dialogs([&](DialogBase& dialog) {
        if (dynamic_cast<CDesigned_INIT*>(&dialog) != nullptr) {
            dialog.PressButton(++setups == 1 ? CDesigned_INIT::IDC_SEND : CDesigned_INIT::IDC_EXIT);
        } else if (dynamic_cast<CWorkEND*>(&dialog) != nullptr) {
            finished = true;
            dialog.PressButton(CWorkEND::IDC_EXIT);
        } else {
            dialog.PressEscape();
        }
    });
    sim.clearRecord();
    const auto start = Clock::now();
    view.OnDesignLoad();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const bool done = finished && WaitForPackets(sim, records - 1);
    micros = RoundTrips(sim);
    TheTessaroApp().GetMainFrame()->Destroy();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return done;
}

} // namespace

int main(int argc, char** argv) {
    const int records = argc > 1 ? std::max(10, std::atoi(argv[1])) : 20000;
    std::vector<double> floorMicros, runMicros;
    double seconds = 0;
    if (!RunFloor(records - 1, 1, floorMicros) || !RunProgram(records, runMicros, seconds))
        return 1;
    const Figures floorFigures = Summarise(floorMicros);
    const Figures runFigures = Summarise(runMicros);
    std::printf("run of %d packets over the emulator flat out, %ld us a move, drawing on, "
                "%.2f s in all\n",
                records - 1, static_cast<long>(MOVE_TIME.count()), seconds);
    Print("floor1", floorFigures);
    Print("run", runFigures);
    std::printf(
        "(27 written -> packet read; floor1: a bare reader writing each byte on its own)\n");
    const double ratio = floorFigures.p50 > 0 ? runFigures.p50 / floorFigures.p50 : 0;
    std::printf("p50 run/floor1: %.2fx (target <= 1.3x)   p99 run: %.1f us (target < 300 us)\n",
                ratio, runFigures.p99);
    return 0;
}
