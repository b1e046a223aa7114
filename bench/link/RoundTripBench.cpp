// bench-link: time from the emulator writing 27 to its having read the whole
// 7-byte move packet, over the emulator running flat out.
//
//   floor:  a reader thread on the bare slave answers each 27 with one write
//           of the packet;
//   floor1: the same reader with one write for each byte of the packet;
//   link:   the receive thread queues the 27, the ready wait takes it and
//           SendMovePacket sends the packet byte by byte with SendByte.
//
// Usage: bench-link [round trips] (default 20000).
#include "MachineProtocol.h"
#include "MachineSim.h"
#include "MachineStatus.h"
#include "MovePacket.h"
#include "PacketSending.h"
#include "SerialDevice.h"
#include "SettingsBlock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double p50 = 0, p99 = 0, mean = 0, max = 0;
};

Figures Summarise(std::vector<double> micros) {
    Figures f;
    if (micros.empty()) {
        return f;
    }
    std::sort(micros.begin(), micros.end());
    f.p50 = micros[micros.size() / 2];
    f.p99 = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    f.max = micros.back();
    double sum = 0;
    for (double m : micros) {
        sum += m;
    }
    f.mean = sum / micros.size();
    return f;
}

// Round-trip times the emulator saw: from each 27 to the end of the packet
// that answered it.
std::vector<double> RoundTrips(const machinesim::MachineSim& sim) {
    const machinesim::SimState state = sim.state();
    std::vector<Clock::time_point> packetsDone;
    for (const machinesim::Event& e : state.events) {
        if (e.kind == machinesim::Event::Kind::MovePacket && e.inRun) {
            packetsDone.push_back(e.time);
        }
    }
    std::vector<double> micros;
    const size_t n = std::min(packetsDone.size(), state.readySentTimes.size());
    for (size_t i = 0; i < n; ++i) {
        micros.push_back(
            std::chrono::duration<double, std::micro>(packetsDone[i] - state.readySentTimes[i])
                .count());
    }
    return micros;
}

MovePacket PacketFor(int i, int total) {
    return *BuildMovePacket((i % 200) - 100, 37, i == total - 1 ? MOVE_END : MOVE_PLAIN, 76, false);
}

bool WaitForPackets(machinesim::MachineSim& sim, int total) {
    return sim.waitFor([total](const machinesim::SimState& s) { return s.movePackets >= total; },
                       std::chrono::seconds(120));
}

machinesim::Options FlatOut() {
    machinesim::Options options;
    options.flatOut = true;
    return options;
}

// bytesPerWrite 7: the packet in one write; 1: a write for each byte.
bool RunFloor(int total, size_t bytesPerWrite, std::vector<double>& micros) {
    machinesim::MachineSim sim(FlatOut());
    std::string error;
    if (!sim.start(error)) {
        std::fprintf(stderr, "bench-link: %s\n", error.c_str());
        return false;
    }
    platform::SerialDevice device;
    if (!device.open(sim.slavePath(), {76800, 8, 2, 0}, error)) {
        std::fprintf(stderr, "bench-link: %s\n", error.c_str());
        return false;
    }
    std::thread reader([&] {
        int answered = 0;
        uint8_t buffer[64];
        while (answered < total) {
            if (device.waitReadable() != platform::SerialDevice::WaitResult::Readable) {
                return;
            }
            size_t got = 0;
            while (device.read(buffer, sizeof buffer, got) ==
                   platform::SerialDevice::ReadResult::Data) {
                for (size_t i = 0; i < got && answered < total; ++i) {
                    if (buffer[i] == RPL_NEXT_MOVE) {
                        const MovePacket packet = PacketFor(answered++, total);
                        for (size_t at = 0; at < packet.size(); at += bytesPerWrite) {
                            device.write(packet.data() + at, bytesPerWrite);
                        }
                    }
                }
            }
        }
    });
    SettingsBlockValues values;
    values.moveCount = total;
    const SettingsBlock block = BuildSettingsBlock(values);
    device.write(block.data(), block.size());
    // Joined before waiting on the emulator, so that no waiter is woken by
    // every byte while the round trips are timed.
    reader.join();
    const bool done = WaitForPackets(sim, total);
    micros = RoundTrips(sim);
    return done;
}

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
    uint8_t reply = 0;
    for (int i = 0; i < total; ++i) {
        if (WaitForReadyByte(machine, reply) != ReadyWaitResult::Ready) {
            std::fprintf(stderr, "bench-link: the line went down at packet %d\n", i);
            return false;
        }
        const MovePacket packet = PacketFor(i, total);
        for (uint8_t b : packet) {
            machine.SendByte(b);
        }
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

void Print(const char* name, const Figures& f) {
    std::printf("%-6s p50 %8.1f us   p99 %8.1f us   mean %8.1f us   max %9.1f us\n", name, f.p50,
                f.p99, f.mean, f.max);
}

} // namespace

int main(int argc, char** argv) {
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
    std::printf("SendByte pacing spin: %.1f us a byte (%.1f us before the 7th byte)\n", spin,
                spin * (MOVE_PACKET_SIZE - 1));
    const double ratio = floorFigures.p50 > 0 ? linkFigures.p50 / floorFigures.p50 : 0;
    std::printf("p50 link/floor: %.2fx (target <= 1.5x)   p99 link: %.1f us (target < 300 us)\n",
                ratio, linkFigures.p99);
    // Beside the floor: the link less the fixed spin the protocol asks for.
    std::printf("p50 link less the spin: %.1f us = %.2fx the floor\n",
                linkFigures.p50 - spin * (MOVE_PACKET_SIZE - 1),
                floorFigures.p50 > 0
                    ? (linkFigures.p50 - spin * (MOVE_PACKET_SIZE - 1)) / floorFigures.p50
                    : 0);
    return 0;
}
