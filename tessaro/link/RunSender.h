// The real-time half of a run. On a thread of its own it answers each ready
// byte (RPL_NEXT_MOVE) of the machine with the next prepared packet and ends
// the transfer with CMD_WORK_END, exactly as the run would from one loop. No
// drawing, dialog or toolkit yield runs on this thread, so none can delay an
// answer; between two ready bytes it sleeps on the receive queue instead of
// spinning.
//
// While it runs it is the receive queue's only consumer and the port's only
// writer: the thread that starts it touches neither until Join. It watches
// Sent() and may Abort() a wait for the machine.
#pragma once

#include "link/MachinePort.h"
#include "link/MovePacket.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// The name the sender carries in the system's thread list.
inline constexpr const char* RUN_SENDER_THREAD_NAME = "RunSender";

class RunSender {
public:
    enum class Outcome {
        Running,
        Finished, // every packet and CMD_WORK_END went out
        Aborted,  // Abort() ended a wait; nothing more was sent
        LineLost, // the line hung up, or the port stopped taking bytes
    };

    // `packets` in the order the run sends them; the last is the end packet.
    RunSender(CMachinePort& port, std::vector<MovePacket> packets);
    // Aborts a run still going and waits for the thread.
    ~RunSender();
    RunSender(const RunSender&) = delete;
    RunSender& operator=(const RunSender&) = delete;

    // False, with the reason, when the thread cannot be started.
    bool Start(std::string& error);
    // Ends a wait for the machine: no packet is sent after it.
    void Abort();
    // Waits for the thread; afterwards the caller owns the queue and port again.
    void Join();

    // Packets handed to the port so far.
    int Sent() const { return m_sent.load(std::memory_order_acquire); }
    // Waiting for the machine's ready byte (not sending, not finished).
    bool WaitingForMachine() const { return m_waiting.load(std::memory_order_acquire); }
    bool Done() const { return Result() != Outcome::Running; }
    Outcome Result() const { return m_outcome.load(std::memory_order_acquire); }
    // The last byte taken from the queue (m_reply of the run).
    std::uint8_t LastReply() const { return m_reply.load(std::memory_order_acquire); }

private:
    void Run();
    // Takes bytes until RPL_NEXT_MOVE; sleeps while the queue is empty.
    Outcome WaitUntilReady();

    CMachinePort& m_port;
    std::vector<MovePacket> m_packets;
    std::thread m_thread;
    std::atomic<int> m_sent{0};
    std::atomic<bool> m_waiting{false};
    std::atomic<bool> m_abort{false};
    std::atomic<std::uint8_t> m_reply{0};
    std::atomic<Outcome> m_outcome{Outcome::Running};
};
