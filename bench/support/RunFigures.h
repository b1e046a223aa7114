// What the run benchmarks share: the round trips the emulator saw (from
// each 27 it wrote to the end of the packet that answered it), their
// figures, and the floor of a bare reader thread answering on the slave.
#pragma once

#include "machine-sim/MachineSim.h"
#include "link/MovePacket.h"

#include <chrono>
#include <cstddef>
#include <vector>

namespace benchsupport {

using Clock = std::chrono::steady_clock;

struct Figures {
    double p50 = 0, p99 = 0, mean = 0, max = 0;
};

Figures Summarise(std::vector<double> micros);
std::vector<double> RoundTrips(const machinesim::MachineSim& sim);
MovePacket PacketFor(int i, int total);
bool WaitForPackets(machinesim::MachineSim& sim, int total);
machinesim::Options FlatOut();
// bytesPerWrite 7: the packet in one write; 1: a write for each byte.
// moveTime: how long the emulator works each move before its next 27, so
// that the floor meets the same idle gaps as the run it is set against.
bool RunFloor(int total, std::size_t bytesPerWrite, std::vector<double>& micros,
              std::chrono::microseconds moveTime = std::chrono::microseconds{0});
void Print(const char* name, const Figures& f);

} // namespace benchsupport
