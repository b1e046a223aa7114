// bench-run: a whole run of the operator program over the emulator running
// flat out, drawing on: the real window (on a display; scripts run it under
// xvfb-run) loads a design of N records through the seams and SENDs it. The
// time from each 27 the emulator writes to the end of the packet that
// answers it is set against the floor of a bare reader thread that writes
// each byte of the packet on its own, measured in the same run.
//
// With --paced MS the emulator is a process of its own that takes MS
// milliseconds for every move, like a real machine, and the figure is the
// program's CPU time over the run's wall time. --load N starts N busy
// processes for the length of the bench.
//
// Usage: bench-run [records] [--load N] [--paced MS]
//        (default 20000 records flat out; 1000 records when paced).
#include "BenchCommandLine.h"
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
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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

// Starts the window program on the line `port`, loads `path` through the
// seams, SENDs it once and EXITs. False when it could not.
bool LoadAndSend(const std::string& port, const std::string& path, double& seconds,
                 double& cpuSeconds) {
    setenv("TESSARO_PORT", port.c_str(), 1);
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
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = Clock::now();
    view.OnDesignLoad();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    cpuSeconds = ProcessCpuSeconds() - cpuBefore;
    TheTessaroApp().GetMainFrame()->Destroy();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return finished;
}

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
    setenv("XDG_STATE_HOME", dir.Path().c_str(), 1);
    const std::string path = dir.File("bench.dat");
    WriteWholeFile(path, BenchDesign(records));
    sim.clearRecord();
    double cpu = 0;
    const bool sent = LoadAndSend(sim.slavePath(), path, seconds, cpu);
    const bool done = sent && WaitForPackets(sim, records - 1);
    micros = RoundTrips(sim);
    return done;
}

// The emulator as a process of its own, so that the program's CPU time is
// the program's alone.
struct EmulatorProcess {
    pid_t pid = -1;
    std::string device;
    ~EmulatorProcess() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

bool StartEmulator(int moveMillis, EmulatorProcess& emulator) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return false;
    self[n] = 0;
    std::string program(self);
    program = program.substr(0, program.rfind('/') + 1) + "tessaro-machine-sim";
    int out[2];
    if (pipe(out) != 0)
        return false;
    const std::string moveTime = std::to_string(moveMillis);
    emulator.pid = fork();
    if (emulator.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(program.c_str(), program.c_str(), "--move-time", moveTime.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        emulator.device.push_back(c);
    close(out[0]);
    return emulator.pid > 0 && !emulator.device.empty();
}

bool RunPaced(int records, int moveMillis) {
    EmulatorProcess emulator;
    if (!StartEmulator(moveMillis, emulator)) {
        std::fprintf(stderr, "bench-run: the emulator process did not start\n");
        return false;
    }
    TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    setenv("XDG_STATE_HOME", dir.Path().c_str(), 1);
    const std::string path = dir.File("bench.dat");
    WriteWholeFile(path, BenchDesign(records));
    double seconds = 0, cpu = 0;
    if (!LoadAndSend(emulator.device, path, seconds, cpu))
        return false;
    std::printf("paced run of %d packets, the emulator %d ms a move: %.2f s, program CPU %.3f s "
                "= %.1f %% of a core (target < 10 %%)\n",
                records - 1, moveMillis, seconds, cpu, seconds > 0 ? 100.0 * cpu / seconds : 0.0);
    return true;
}

// N processes that keep a core busy each until the bench ends.
class BusyLoad {
public:
    explicit BusyLoad(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0)
                m_pids.push_back(pid);
        }
    }
    ~BusyLoad() {
        for (pid_t pid : m_pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> m_pids;
};

} // namespace

int main(int argc, char** argv) {
    const int status = benchsupport::CheckBenchCommandLine(
        argc, argv,
        {"usage: bench-run [RECORDS] [--load N] [--paced MS]\n"
         "A whole run of the operator program over the emulator, flat out (20000 records)\n"
         "or taking MS milliseconds a move (1000 records), against a bare reader;\n"
         "--load N adds N busy processes. Needs a display.\n",
         {"--load", "--paced"},
         1});
    if (status != benchsupport::BENCH_RUN)
        return status;
    int records = 0;
    int load = 0;
    int pacedMillis = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--load") == 0 && i + 1 < argc)
            load = std::max(0, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--paced") == 0 && i + 1 < argc)
            pacedMillis = std::max(1, std::atoi(argv[++i]));
        else
            records = std::max(10, std::atoi(argv[i]));
    }
    BusyLoad busy(load);
    if (load > 0)
        std::printf("with %d busy processes\n", load);
    if (pacedMillis > 0)
        return RunPaced(records > 0 ? records : 1000, pacedMillis) ? 0 : 1;
    if (records == 0)
        records = 20000;
    std::vector<double> floorMicros, runMicros;
    double seconds = 0;
    // The floor meets the same 3 ms gaps as the run: a reader that waits
    // for the machine without spinning pays the same wake-up after each.
    if (!RunFloor(records - 1, 1, floorMicros, MOVE_TIME) ||
        !RunProgram(records, runMicros, seconds))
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
    std::printf("p50 run/floor1: %.2fx (target <= 1.3x)   p99 run: %.1f us (target < 1000 us)   "
                "max run: %.1f us\n",
                ratio, runFigures.p99, runFigures.max);
    return 0;
}
