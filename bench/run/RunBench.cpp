// bench-run: runs of the operator program over the emulator running flat
// out, drawing on: the real window (on a display; scripts run it under
// xvfb-run) loads a design through the seams and SENDs it once a block. The
// time from each 27 the emulator writes to the end of the packet that
// answers it is set against two floors of a bare reader on a line of its
// own, measured in the same process:
//   floor7: the packet as seven one-byte writes, each with the pacing spin
//           (what a program sending byte by byte pays);
//   floor1: the packet in one write (the least the pseudo-terminal costs).
// This machine turns from idle to busy and back within minutes, so the
// floors and the run are measured as alternating short blocks, floor7,
// floor1, run, a few pairs over; each pair's ratio is printed as
// min/median/max. The first reply of a run comes after the settings block's
// last pause; it is told apart from the rest, against floors that make the
// same pauses.
//
// With --paced MS the emulator is a process of its own that takes MS
// milliseconds for every move, like a real machine, and the figure is the
// program's CPU time over the run's wall time. --load N starts N busy
// processes for the length of the bench.
//
// Usage: bench-run [records a block] [--pairs N] [--load N] [--paced MS]
//        (default 300 records a block, 8 pairs flat out; 1000 records when
//        paced).
#include "FloorBlocks.h"
#include "BenchCommandLine.h"
#include "RunFigures.h"

#include "dialogs/Designed_INIT.h"
#include "platform/window/FileOpenDialog.h"
#include "machine-sim/MachineSim.h"
#include "shop/ShopSettings.h"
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
#include <functional>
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

// Starts the window program on the line `port`, then `runs` times over
// calls `before(n)`, loads `path` through the seams, SENDs it and calls
// `after(n)`; then EXITs. False when it could not start, a callback said
// no, or a SEND did not finish.
bool LoadAndSend(const std::string& port, const std::string& path, int runs,
                 const std::function<bool(int)>& before, const std::function<bool(int)>& after,
                 double& seconds, double& cpuSeconds) {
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
    int finished = 0;
    platform::ScopedFileDialogHook file(
        [&](const platform::FileDialogRequest&) { return std::optional<std::string>(path); });
    ScopedModalHook dialogs([&](DialogBase& dialog) {
        if (dynamic_cast<CDesigned_INIT*>(&dialog) != nullptr) {
            dialog.PressButton(++setups == 1 ? CDesigned_INIT::IDC_SEND : CDesigned_INIT::IDC_EXIT);
        } else if (dynamic_cast<CWorkEND*>(&dialog) != nullptr) {
            ++finished;
            dialog.PressButton(CWorkEND::IDC_EXIT);
        } else {
            dialog.PressEscape();
        }
    });
    bool ok = true;
    seconds = 0;
    cpuSeconds = 0;
    for (int n = 0; ok && n < runs; ++n) {
        ok = before(n);
        if (!ok)
            break;
        setups = 0;
        finished = 0;
        const double cpuBefore = ProcessCpuSeconds();
        const auto start = Clock::now();
        view.OnDesignLoad();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        cpuSeconds += ProcessCpuSeconds() - cpuBefore;
        ok = finished == 1 && after(n);
    }
    TheTessaroApp().GetMainFrame()->Destroy();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return ok;
}

// What the alternating blocks gathered, each list in block order.
struct BlockSeries {
    std::vector<BlockTimes> floor7, floor1, run;
    bool floorRealTime = false;
};

// `pairs` times over: a block of each floor, then a run of the program of
// `records` records.
bool RunBlocks(int records, int pairs, BlockSeries& series) {
    machinesim::Options options = FlatOut();
    options.runMoveTime = MOVE_TIME;
    machinesim::MachineSim sim(options);
    FloorLine floorLine(MOVE_TIME);
    std::string error;
    if (!sim.start(error) || !floorLine.Open(error)) {
        std::fprintf(stderr, "bench-run: %s\n", error.c_str());
        return false;
    }
    TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    setenv("XDG_STATE_HOME", dir.Path().c_str(), 1);
    const std::string path = dir.File("bench.dat");
    WriteWholeFile(path, BenchDesign(records));
    const int packets = records - 1;
    const auto floors = [&](int) {
        BlockTimes times;
        if (!floorLine.RunBlock(packets, FloorKind::BytePaced, times))
            return false;
        series.floor7.push_back(times);
        if (!floorLine.RunBlock(packets, FloorKind::OneWrite, times))
            return false;
        series.floor1.push_back(times);
        series.floorRealTime = floorLine.RealTime();
        // What the status query and the program's start left in the record.
        sim.clearRecord();
        return true;
    };
    const auto takeRun = [&](int) {
        if (!WaitForPackets(sim, packets))
            return false;
        series.run.push_back(SplitFirst(RoundTrips(sim)));
        return true;
    };
    double seconds = 0, cpu = 0;
    const bool sent = LoadAndSend(sim.slavePath(), path, pairs, floors, takeRun, seconds, cpu);
    return sent;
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
    const auto nothing = [](int) { return true; };
    if (!LoadAndSend(emulator.device, path, 1, nothing, nothing, seconds, cpu))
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

std::vector<double> Pooled(const std::vector<BlockTimes>& blocks) {
    std::vector<double> all;
    for (const BlockTimes& block : blocks)
        all.insert(all.end(), block.rest.begin(), block.rest.end());
    return all;
}

std::vector<double> Firsts(const std::vector<BlockTimes>& blocks) {
    std::vector<double> firsts;
    for (const BlockTimes& block : blocks)
        firsts.push_back(block.first);
    return firsts;
}

// min / median / max of run/floor over the pairs, for the p50s or the p99s.
void PrintPairRatios(const char* name, const std::vector<BlockTimes>& floor,
                     const std::vector<BlockTimes>& run, bool p99) {
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(floor.size(), run.size()); ++i) {
        const Figures f = Summarise(floor[i].rest);
        const Figures r = Summarise(run[i].rest);
        const double base = p99 ? f.p99 : f.p50;
        if (base > 0)
            ratios.push_back((p99 ? r.p99 : r.p50) / base);
    }
    if (ratios.empty())
        return;
    std::sort(ratios.begin(), ratios.end());
    std::printf("  %s run/%s over %zu pairs: min %.2fx  median %.2fx  max %.2fx\n",
                p99 ? "p99" : "p50", name, ratios.size(), ratios.front(), ratios[ratios.size() / 2],
                ratios.back());
}

void PrintFirst(const char* name, const std::vector<BlockTimes>& blocks) {
    std::vector<double> firsts = Firsts(blocks);
    if (firsts.empty())
        return;
    std::sort(firsts.begin(), firsts.end());
    std::printf("%-6s first reply: min %8.1f us   median %8.1f us   max %8.1f us\n", name,
                firsts.front(), firsts[firsts.size() / 2], firsts.back());
}

int main(int argc, char** argv) {
    const int status = benchsupport::CheckBenchCommandLine(
        argc, argv,
        {"usage: bench-run [RECORDS] [--pairs N] [--load N] [--paced MS] [--broker HOST[:PORT]]\n"
         "A whole run of the operator program over the emulator against two floors (the\n"
         "packet's bytes one by one with the pacing, and in one write), as alternating\n"
         "blocks of RECORDS (300) records, N (8) pairs over; or taking MS milliseconds a\n"
         "move (1000 records). --load N adds N busy processes; --broker publishes the run\n"
         "to that MQTT broker. Needs a display.\n",
         {"--pairs", "--load", "--paced"},
         1,
         {"--broker"}});
    if (status != benchsupport::BENCH_RUN)
        return status;
    int records = 0;
    int pairs = 8;
    int load = 0;
    int pacedMillis = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--load") == 0 && i + 1 < argc)
            load = std::max(0, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--paced") == 0 && i + 1 < argc)
            pacedMillis = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--pairs") == 0 && i + 1 < argc)
            pairs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--broker") == 0 && i + 1 < argc) {
            // The run publishes to that MQTT broker as `tessaro --broker` does.
            ShopSettings shop;
            shop.broker.emplace();
            if (!ParseBrokerAddress(argv[++i], *shop.broker)) {
                std::fprintf(stderr, "bench-run: '%s' is not HOST or HOST:PORT\n", argv[i]);
                return 2;
            }
            SetShopSettings(shop);
            std::printf("publishing to the broker %s\n", argv[i]);
        } else
            records = std::max(10, std::atoi(argv[i]));
    }
    BusyLoad busy(load);
    if (load > 0)
        std::printf("with %d busy processes\n", load);
    if (pacedMillis > 0)
        return RunPaced(records > 0 ? records : 1000, pacedMillis) ? 0 : 1;
    if (records == 0)
        records = 300;
    // The floors meet the same 3 ms gaps as the run: a reader that waits
    // for the machine without spinning pays the same wake-up after each.
    BlockSeries series;
    if (!RunBlocks(records, pairs, series))
        return 1;
    std::printf("%d pairs of blocks of %d packets (floor7, floor1, run) over the emulator flat "
                "out, %ld us a move, drawing on; floor reader at %s priority\n",
                pairs, records - 1, static_cast<long>(MOVE_TIME.count()),
                series.floorRealTime ? "real-time" : "normal");
    const Figures floor7 = Summarise(Pooled(series.floor7));
    const Figures floor1 = Summarise(Pooled(series.floor1));
    const Figures run = Summarise(Pooled(series.run));
    std::printf("(27 written -> packet read, first reply of each block apart)\n");
    Print("floor7", floor7);
    Print("floor1", floor1);
    Print("run", run);
    PrintPairRatios("floor7", series.floor7, series.run, false);
    PrintPairRatios("floor1", series.floor1, series.run, false);
    PrintPairRatios("floor7", series.floor7, series.run, true);
    PrintPairRatios("floor1", series.floor1, series.run, true);
    std::printf("(first reply: the 27 after 130, answered after the settings block's last "
                "pause)\n");
    PrintFirst("floor7", series.floor7);
    PrintFirst("floor1", series.floor1);
    PrintFirst("run", series.run);
    std::printf("p50 run/floor7: %.2fx  run/floor1: %.2fx (target <= 1.3x)   p99 run: %.1f us "
                "(target <= 300 us with every core busy)   max run: %.1f us\n",
                floor7.p50 > 0 ? run.p50 / floor7.p50 : 0.0,
                floor1.p50 > 0 ? run.p50 / floor1.p50 : 0.0, run.p99, run.max);
    return 0;
}
