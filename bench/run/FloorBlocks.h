// The floors bench-run sets the run against, measured in short blocks on an
// emulator line of their own: a bare reader that opens each block with the
// settings block and its pauses, as the program does, then answers every 27
// with the next packet.
#pragma once

#include "machine-sim/MachineSim.h"
#include "platform/serial/SerialDevice.h"

#include <chrono>
#include <string>
#include <vector>

namespace benchsupport {

enum class FloorKind {
    // Seven one-byte writes, each followed by the pacing spin: what a program
    // that sends the packet byte by byte pays.
    BytePaced,
    // The packet in one write: the least the pseudo-terminal costs (the spin
    // after it falls after the packet's last byte).
    OneWrite,
};

// One block's round trips: the first reply of a run (the machine's 27 after
// 130, answered once the block's last pause is over) and all the others.
struct BlockTimes {
    double first = 0;
    std::vector<double> rest;
};

class FloorLine {
public:
    explicit FloorLine(std::chrono::microseconds moveTime);
    bool Open(std::string& error);
    // Answers one run of `packets` packets. The reader asks for the
    // scheduling the program's receive thread asks for during a run.
    bool RunBlock(int packets, FloorKind kind, BlockTimes& times);
    // The reader was granted real-time priority in the last block.
    bool RealTime() const { return m_realTime; }

private:
    machinesim::MachineSim m_sim;
    platform::SerialDevice m_device;
    bool m_realTime = false;
};

// Splits the emulator's round trips of one run into the first and the rest.
BlockTimes SplitFirst(std::vector<double> micros);

} // namespace benchsupport
