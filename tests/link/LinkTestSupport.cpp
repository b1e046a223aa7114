/*
 * Gives link tests waits that end as soon as something happens instead of after fixed sleeps.
 * WaitUntil is the shared polling loop: the thread check and both reply waits hand it a condition,
 * and the reply waits take their bytes from the machine's queue. SimLink supplies the live
 * connection, starting the emulator before the port is opened on its path.
 */
#include "LinkTestSupport.h"

#include "link/MachineProtocol.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace linktest {

std::vector<uint8_t> ReadAtFarEnd(const PtyPair& pty, size_t count) {
    std::vector<uint8_t> got;
    while (got.size() < count) {
        struct pollfd p {
            pty.master, POLLIN, 0
        };
        // The five seconds start again for each chunk, so a slow but steady sender is read to the
        // end.
        if (poll(&p, 1, 5000) <= 0)
            break;
        uint8_t buffer[64];
        // Asking only for what is missing leaves later bytes for the next call: with 5 of 7 bytes
        // read, at most 2 are taken.
        const ssize_t n = read(pty.master, buffer, std::min(sizeof buffer, count - got.size()));
        if (n <= 0)
            break;
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

int NamedThreadCount(const std::string& name) {
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return -1;
    }
    int count = 0;
    while (struct dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string threadName;
        // A thread that ended after being listed has no readable name and is not counted.
        if (std::getline(comm, threadName) && threadName == name) {
            ++count;
        }
    }
    closedir(dir);
    return count;
}

bool ReceiveThreadsSettleAt(int expected) {
    return WaitUntil([&] { return NamedThreadCount(RECEIVE_THREAD_NAME) == expected; },
                     std::chrono::seconds(2));
}

std::chrono::microseconds ProcessCpuTime() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto toMicros = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return toMicros(usage.ru_utime) + toMicros(usage.ru_stime);
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so even a zero timeout checks it once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

uint8_t AwaitStatusReply(CMachinePort& machine, std::chrono::milliseconds timeout) {
    // Must come before the send, or a byte left from an earlier exchange would pass for the reply.
    machine.Queue().Clear();
    machine.SendByte(CMD_STATUS_QUERY);
    uint8_t reply = 0;
    WaitUntil([&] { return machine.Queue().Count() > 0; }, timeout);
    machine.Queue().Pop(reply);
    return reply;
}

bool AwaitReply(CMachinePort& machine, uint8_t wanted, std::chrono::milliseconds timeout) {
    uint8_t b = 0;
    return WaitUntil(
        [&] {
            // Each check drains the queue up to the wanted byte; bytes behind it stay queued.
            while (machine.Queue().Pop(b)) {
                if (b == wanted)
                    return true;
            }
            return false;
        },
        timeout);
}

SimLink::SimLink(machinesim::Options options) : sim(std::move(options)) {}

SimLink::~SimLink() {
    // Our end closes first, so the port is no longer open when the emulator stops.
    port.Close();
    sim.stop();
}

bool SimLink::connect() {
    if (!sim.start(error)) {
        return false;
    }
    setenv("TESSARO_PORT", sim.slavePath().c_str(), 1);
    machine.OpenMachinePort();
    if (!machine.IsConnected()) {
        error = "port did not open: " + port.LastError();
        return false;
    }
    return true;
}

} // namespace linktest
