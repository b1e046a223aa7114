/*
 * Measures how quickly move requests from the emulator are answered and turns the times into
 * figures. RunFloor plays the simplest possible answering program: it starts an emulator, sends
 * the settings block and lets one thread reply to each RPL_NEXT_MOVE with a packet from PacketFor.
 * RoundTrips then pairs the times the emulator recorded, and Summarise and Print reduce them to
 * one line.
 */
#include "RunFigures.h"

#include "link/MachineProtocol.h"
#include "platform/serial/SerialDevice.h"
#include "link/SettingsBlock.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

namespace benchsupport {

// Takes its own copy, since sorting would disturb the caller's order. No samples give all zeros.
// With 200 samples p50 is the element at index 100 and p99 the one at index 198.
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
    // Times are paired by position, the first request with the first packet of the run and so on;
    // a request left without a packet at the end is dropped.
    const size_t n = std::min(packetsDone.size(), state.readySentTimes.size());
    for (size_t i = 0; i < n; ++i) {
        micros.push_back(
            std::chrono::duration<double, std::micro>(packetsDone[i] - state.readySentTimes[i])
                .count());
    }
    return micros;
}

// The horizontal step runs from -100 at i = 0 to 99 at i = 199 and then repeats. Only the packet
// with i == total - 1 carries MOVE_END. The result is dereferenced unchecked, so the arguments
// must stay within what BuildMovePacket accepts.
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

bool RunFloor(int total, std::size_t bytesPerWrite, std::vector<double>& micros,
              std::chrono::microseconds moveTime) {
    machinesim::Options options = FlatOut();
    options.runMoveTime = moveTime;
    machinesim::MachineSim sim(options);
    std::string error;
    if (!sim.start(error)) {
        std::fprintf(stderr, "bench-link: %s\n", error.c_str());
        return false;
    }
    platform::SerialDevice device;
    if (!device.open(sim.slavePath(), {76800, 8, platform::StopBits::Two, platform::Parity::None},
                     error)) {
        std::fprintf(stderr, "bench-link: %s\n", error.c_str());
        return false;
    }
    // Started before the settings block is sent, so the thread is already there for the first
    // request.
    std::thread reader([&] {
        int answered = 0;
        uint8_t buffer[64];
        while (answered < total) {
            if (device.waitReadable() != platform::SerialDevice::WaitResult::Readable) {
                return;
            }
            size_t got = 0;
            // Reads until nothing is left before waiting again, since one wake-up may bring
            // several bytes.
            while (device.read(buffer, sizeof buffer, got) ==
                   platform::SerialDevice::ReadResult::Data) {
                for (size_t i = 0; i < got && answered < total; ++i) {
                    if (buffer[i] == RPL_NEXT_MOVE) {
                        const MovePacket packet = PacketFor(answered++, total);
                        // Each write takes a full bytesPerWrite, so that must be above zero and
                        // divide the packet size exactly.
                        for (size_t at = 0; at < packet.size(); at += bytesPerWrite) {
                            device.write(packet.data() + at, bytesPerWrite);
                        }
                    }
                }
            }
        }
    });
    SettingsBlockValues values;
    // The emulator is told the same count at which the reader stops answering.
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

void Print(const char* name, const Figures& f) {
    std::printf("%-6s p50 %8.1f us   p99 %8.1f us   mean %8.1f us   max %9.1f us\n", name, f.p50,
                f.p99, f.mean, f.max);
}

} // namespace benchsupport
