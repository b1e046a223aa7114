// Helpers shared by the link and emulator tests.
#pragma once

#include "SerialTestSupport.h"
#include "link/CommPort.h"
#include "link/MachinePort.h"
#include "machine-sim/MachineSim.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace linktest {

using serialtest::MACHINE_LINE;
using serialtest::PtyPair;

// The next `count` bytes the PC sent, read at the far end of `pty`, or fewer
// when none came within five seconds.
std::vector<uint8_t> ReadAtFarEnd(const PtyPair& pty, size_t count);

// Number of threads of this process with the given name (/proc/self/task).
int NamedThreadCount(const std::string& name);
// Waits until exactly `expected` receive threads exist; a thread that was
// just joined may stay listed for a moment.
bool ReceiveThreadsSettleAt(int expected);
// CPU time this process has used, user and system together.
std::chrono::microseconds ProcessCpuTime();
// Checks `condition` until it holds or `timeout` passes.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// The status query without its fixed pause, for tests whose subject is not
// the query itself: clears the queue, sends CMD_STATUS_QUERY and waits for
// the first reply byte (0 when none came within `timeout`), so that a loaded
// machine cannot turn a late reply into none.
uint8_t AwaitStatusReply(CMachinePort& machine,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5));

// The run's ready wait without a run: takes bytes from the queue, dropping
// all but `wanted`, until `wanted` came (true) or `timeout` passed (false).
bool AwaitReply(CMachinePort& machine, uint8_t wanted,
                std::chrono::milliseconds timeout = std::chrono::seconds(5));

// An emulator and a port of our own (not the process's), connected through
// OpenMachinePort with TESSARO_PORT pointing at the emulator.
struct SimLink {
    explicit SimLink(machinesim::Options options = {});
    ~SimLink();
    // False, with the reason in `error`, when the emulator did not start or
    // the port did not open.
    bool connect();

    machinesim::MachineSim sim;
    CommPort port;
    CMachinePort machine{port};
    std::string error;
};

} // namespace linktest
