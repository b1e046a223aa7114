// bench-link: time from the emulator writing 27 to its having read the whole
// 7-byte move packet, over the emulator running flat out.
//
//   floor:  a reader thread on the bare slave answers each 27 with one write
//           of the packet;
//   floor1: the same reader with one write for each byte of the packet;
//   link:   the run's sender: the receive thread reads the 27 and sends the
//           packet in one write at once, followed by the pacing spin.
//
// Usage: bench-link [round trips] (default 20000).
#include "BenchCommandLine.h"
#include "RunFigures.h"

#include "link/MachineProtocol.h"
#include "machine-sim/MachineSim.h"
#include "link/MovePacket.h"
#include "link/PacketSending.h"
#include "link/RunSender.h"
#include "platform/serial/SerialDevice.h"
#include "link/SettingsBlock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using namespace benchsupport;

bool RunLink(int total, std::vector<double>& micros) {
    machinesim::MachineSim sim(FlatOut());
    std::string error;
    if (!sim.start(error)) {
        std::fprintf(stderr, "bench-link: %s\n", error.c_str());
        return false;
    }
    setenv("TESSARO_PORT", sim.slavePath().c_str(), 1);
    CommPort port;
    CMachinePort machine(port);
    machine.OpenMachinePort();
    if (!machine.IsConnected()) {
        std::fprintf(stderr, "bench-link: %s\n", port.LastError().c_str());
        return false;
    }
    SettingsBlockValues values;
    values.moveCount = total;
    SendSettingsBlock(machine, values);
    // The run's own path: the receive thread answers each 27 (RunSender).
    std::vector<MovePacket> packets;
    for (int i = 0; i < total; ++i)
        packets.push_back(PacketFor(i, total));
    RunSender sender(machine, std::move(packets));
    if (!sender.Start()) {
        std::fprintf(stderr, "bench-link: the line is not receiving\n");
        return false;
    }
    // The whole run: at most a millisecond a round trip, however loaded.
    sender.Join(std::chrono::milliseconds(total));
    if (sender.Result() != RunSender::Outcome::Finished) {
        std::fprintf(stderr, "bench-link: the line went down at packet %d\n", sender.Sent());
        return false;
    }
    const bool done = WaitForPackets(sim, total);
    machine.CloseMachinePort();
    micros = RoundTrips(sim);
    return done;
}

double SpinMicros() {
    constexpr int ROUNDS = 2000;
    const auto start = Clock::now();
    for (int i = 0; i < ROUNDS; ++i) {
        SendByteSpin();
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / ROUNDS;
}

} // namespace

int main(int argc, char** argv) {
    const int status = benchsupport::CheckBenchCommandLine(
        argc, argv,
        {"usage: bench-link [ROUND_TRIPS]\n"
         "Times ROUND_TRIPS (20000) round trips from the emulator's 27 to the whole move\n"
         "packet read: bare readers (floor, floor1) against the run's sender (link).\n",
         {},
         1});
    if (status != benchsupport::BENCH_RUN)
        return status;
    const int total = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20000;
    std::vector<double> floorMicros, bytewiseMicros, linkMicros;
    if (!RunFloor(total, MOVE_PACKET_SIZE, floorMicros) || !RunFloor(total, 1, bytewiseMicros) ||
        !RunLink(total, linkMicros)) {
        return 1;
    }
    const Figures floorFigures = Summarise(floorMicros);
    const Figures bytewiseFigures = Summarise(bytewiseMicros);
    const Figures linkFigures = Summarise(linkMicros);
    std::printf("round trips: %d each (27 written -> 7-byte packet read), emulator flat out\n",
                total);
    Print("floor", floorFigures);
    Print("floor1", bytewiseFigures);
    Print("link", linkFigures);
    std::printf("(floor: the packet in one write from a reader thread; floor1: the same with "
                "a write for each byte)\n");
    const double spin = SpinMicros();
    // The packet goes in one write: its spin comes after the last byte.
    std::printf("pacing spin: %.1f us, after the packet's last byte\n", spin);
    const double ratio = floorFigures.p50 > 0 ? linkFigures.p50 / floorFigures.p50 : 0;
    std::printf("p50 link/floor: %.2fx (target <= 1.5x)   p99 link: %.1f us (target < 300 us)\n",
                ratio, linkFigures.p99);
    return 0;
}
