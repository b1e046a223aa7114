// bench-memory: the peak resident memory of a run and of `tessaro-cli
// packets` for designs of many packets. Each measurement is a process of its
// own (the bench runs itself again), so that no other figure's pages count.
//
//   packets:            tessaro-cli packets FILE, to /dev/null;
//   run:                the run's packets as the run sends them (counted,
//                       then planned ahead into the sender as the machine
//                       asks) over a pseudo-terminal whose far end this
//                       bench plays as fast as it can;
//   run, whole plan:    the same run with every packet planned before the
//                       first, as runs were sent before;
//   packets, whole plan: the tool's bytes collected the same way.
//
// Baseline: the same process for a design of ten packets.
//
// Usage: bench-memory [--tool PATH] [packets ...] (default 100000 1000000).
#include "StitchBuilders.h"

#include "control/RunFeed.h"
#include "link/CommPort.h"
#include "link/MachinePort.h"
#include "link/MachineProtocol.h"
#include "link/RunSender.h"
#include "run/ResumedTransfer.h"
#include "run/RunPlan.h"
#include "run/RunSettingsBlock.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A compiled design of `packets` packets: the origin, moves with a colour
// change every 500 and a long move now and then, the end. Written record by
// record, so the bench itself stays small.
bool WriteDesign(const std::string& path, long packets) {
    const Bytes header = CompiledBuilder().Data();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fwrite(header.data(), 1, header.size(), file);
    const auto record = [file](std::int32_t dx, std::int32_t dy, std::uint8_t flag) {
        std::uint8_t bytes[MOVE_RECORD_SIZE];
        EncodeMoveRecord(MoveRecord{-dx, -dy, SignedRecordFlags(-dx, -dy, flag)}, bytes);
        std::fwrite(bytes, 1, sizeof bytes, file);
    };
    record(0, 0, 0);
    for (long i = 1; i < packets; ++i) {
        const std::int32_t step = i % 37 == 0 ? 900 : 150;
        record(i % 2 ? step : -step, i % 3 == 0 ? 120 : -60, i % 500 == 0 ? REC_COLOR_CHANGE : 0);
    }
    record(0, 0, REC_END);
    return std::fclose(file) == 0;
}

double PeakMegabytes(const rusage& usage) {
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The machine's side of a run: once the program's side has opened the line
// and said so (a status query), a ready byte, and one after every packet
// until CMD_WORK_END.
bool PlayMachine(int master, long packets) {
    std::uint8_t ready = RPL_NEXT_MOVE;
    long received = -1;
    std::size_t inPacket = 0;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0)
            return false;
        std::uint8_t buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        for (ssize_t i = 0; i < n; ++i) {
            if (received < 0) {
                if (buffer[i] != CMD_STATUS_QUERY || write(master, &ready, 1) != 1)
                    return false;
                received = 0;
                continue;
            }
            if (received == packets)
                return buffer[i] == CMD_WORK_END;
            if (++inPacket < 7)
                continue;
            inPacket = 0;
            if (++received < packets && write(master, &ready, 1) != 1)
                return false;
        }
    }
}

// Child: the run over the line at `slave`, streamed or whole.
int ChildRun(const std::string& design, const std::string& slave, bool whole) {
    setenv("TESSARO_PORT", slave.c_str(), 1);
    CommPort port;
    CMachinePort machine(port);
    machine.OpenMachinePort();
    if (!machine.IsConnected())
        return 3;
    const int fd = open(design.c_str(), O_RDONLY);
    if (fd < 0)
        return 3;
    machine.SendByte(CMD_STATUS_QUERY);
    if (whole) {
        RunPlan plan;
        RunSpeed speed;
        if (!PlanRun(fd, true, speed, plan).ok)
            return 4;
        std::vector<MovePacket> packets;
        packets.reserve(plan.packets.size());
        for (const PlannedPacket& p : plan.packets)
            packets.push_back(p.packet);
        RunSender sender(machine, std::move(packets));
        if (!sender.Start())
            return 5;
        while (!sender.Done())
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        return sender.Result() == RunSender::Outcome::Finished ? 0 : 6;
    }
    RunOutline outline;
    if (!OutlineRun(fd, true, RunSpeed{}, outline).ok)
        return 4;
    RunFeed feed(fd, outline.startSpeed, WholeRunOutline(outline.SequinCount()));
    RunSender sender(machine, outline.MoveCount());
    if (!feed.Fill(sender, 0) || !sender.Start())
        return 5;
    // As the run's own loop: the marks follow the sender, the feed keeps
    // ahead of it.
    while (!sender.Done()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        if (!feed.Fill(sender, sender.Sent()))
            return 4;
    }
    return sender.Result() == RunSender::Outcome::Finished ? 0 : 6;
}

// Child: the tool's bytes with the whole plan in memory, as they were made.
int ChildWholePackets(const std::string& design) {
    const int fd = open(design.c_str(), O_RDONLY);
    RunPlan plan;
    RunSpeed speed;
    ResumedTransfer transfer;
    if (fd < 0 || !PlanRun(fd, true, speed, plan).ok || !BuildResumedTransfer(plan, 0, transfer))
        return 4;
    const std::vector<std::uint8_t> bytes =
        ResumedTransferBytes(transfer, SettingsBlockFromRunSettings(plan.MoveCount()));
    FILE* out = std::fopen("/dev/null", "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return 0;
}

struct Measured {
    bool ok = false;
    double megabytes = 0;
    double seconds = 0;
};

Measured Measure(const std::vector<std::string>& args, int master = -1, long packets = 0) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (args[0].find("tessaro-cli") != std::string::npos) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    Measured m;
    const bool played = master < 0 || PlayMachine(master, packets);
    if (!played)
        kill(child, SIGKILL);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return m;
    m.ok = played && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    m.megabytes = PeakMegabytes(usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return m;
}

Measured MeasureRun(const std::string& self, const std::string& design, long packets, bool whole) {
    int master = -1, slave = -1;
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return {};
    // The slave stays open here too: a master whose slave no one holds reads
    // as hung up until the child has opened it.
    const Measured m =
        Measure({self, "--child", whole ? "run-whole" : "run", design, name}, master, packets);
    close(slave);
    close(master);
    return m;
}

void Print(const char* what, long packets, const Measured& m, const Measured& base) {
    if (!m.ok) {
        std::printf("%-22s %8ld packets: failed\n", what, packets);
        return;
    }
    std::printf("%-22s %8ld packets: peak %6.1f MB (baseline, 10 packets: %5.1f MB; x%.2f), "
                "%.1f s\n",
                what, packets, m.megabytes, base.megabytes, m.megabytes / base.megabytes,
                m.seconds);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) {
        const std::string mode = argv[2];
        if (mode == "run" || mode == "run-whole")
            return argc >= 5 ? ChildRun(argv[3], argv[4], mode == "run-whole") : 2;
        if (mode == "packets-whole")
            return ChildWholePackets(argv[3]);
        return 2;
    }
    char self[4096];
    const ssize_t got = readlink("/proc/self/exe", self, sizeof self - 1);
    if (got <= 0)
        return 1;
    self[got] = 0;
    std::string tool = std::string(self);
    tool = tool.substr(0, tool.rfind('/') + 1) + "tessaro-cli";
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tool") == 0 && i + 1 < argc)
            tool = argv[++i];
        else
            sizes.push_back(std::atol(argv[i]));
    }
    if (sizes.empty())
        sizes = {100000, 1000000};

    char folder[] = "/tmp/bench-memory-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string small = std::string(folder) + "/small.dat";
    WriteDesign(small, 10);
    const Measured toolBase = Measure({tool, "packets", small});
    const Measured wholeToolBase = Measure({self, "--child", "packets-whole", small});
    const Measured runBase = MeasureRun(self, small, 10, false);
    const Measured wholeRunBase = MeasureRun(self, small, 10, true);
    for (const long packets : sizes) {
        const std::string design = std::string(folder) + "/d" + std::to_string(packets) + ".dat";
        if (!WriteDesign(design, packets))
            return 1;
        Print("packets", packets, Measure({tool, "packets", design}), toolBase);
        Print("packets, whole plan", packets, Measure({self, "--child", "packets-whole", design}),
              wholeToolBase);
        Print("run", packets, MeasureRun(self, design, packets, false), runBase);
        Print("run, whole plan", packets, MeasureRun(self, design, packets, true), wholeRunBase);
        unlink(design.c_str());
    }
    unlink(small.c_str());
    rmdir(folder);
    return 0;
}
