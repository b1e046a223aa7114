// The real-time half of a run. It answers each ready byte (RPL_NEXT_MOVE) of
// the machine with the next prepared packet and ends the transfer with
// CMD_WORK_END, exactly as the run would from one loop, but it does so on
// the port's receive thread, the moment the byte is read (it is the port's
// responder, see link/PortResponder.h). No drawing, dialog or toolkit yield
// runs there, and no second thread has to wake up, so nothing delays an
// answer; between two ready bytes nothing spins.
//
// While it is installed the receive thread is the receive queue's only
// consumer and the port's only writer: the thread that starts the run
// touches neither until the sender is Done. It watches Sent() and may
// Abort() the wait for the machine.
#pragma once

#include "link/MachinePort.h"
#include "link/MovePacket.h"
#include "link/PortResponder.h"

#include <atomic>
#include <cstdint>
#include <vector>

class RunSender : private PortResponder {
public:
    enum class Outcome {
        Running,
        Finished, // every packet and CMD_WORK_END went out
        Aborted,  // Abort() ended the wait; nothing more was sent
        LineLost, // the line hung up, or the port stopped taking bytes
    };

    // `packets` in the order the run sends them; the last is the end packet.
    RunSender(CMachinePort& port, std::vector<MovePacket> packets);
    // Aborts a run still going and waits until the port has let go of it.
    ~RunSender() override;
    RunSender(const RunSender&) = delete;
    RunSender& operator=(const RunSender&) = delete;

    // Installs the sender on the port. False when the port is not receiving
    // (Result() is then LineLost).
    bool Start();
    // Ends the wait for the machine: no packet is sent after it.
    void Abort();
    // Waits until the port has let go of the sender (Done).
    void Join();

    // Packets handed to the port so far.
    int Sent() const { return m_sent.load(std::memory_order_acquire); }
    // Waiting for the machine's ready byte (not sending, not done).
    bool WaitingForMachine() const { return m_waiting.load(std::memory_order_acquire); }
    // The port has let go of the sender; Sent() and Result() are final.
    bool Done() const { return m_released.load(std::memory_order_acquire); }
    Outcome Result() const { return m_outcome.load(std::memory_order_acquire); }
    // The last byte the run took from the machine (m_reply of the run).
    std::uint8_t LastReply() const { return m_reply.load(std::memory_order_acquire); }

private:
    // Receive thread.
    void OnByte(std::uint8_t b) override;
    void OnWake() override;
    void OnLineGone() override;
    bool Finished() const override { return Result() != Outcome::Running; }
    void Released() override { m_released.store(true, std::memory_order_release); }
    void Finish(Outcome outcome);

    CMachinePort& m_port;
    std::vector<MovePacket> m_packets;
    std::size_t m_next = 0; // receive thread only
    std::atomic<int> m_sent{0};
    std::atomic<bool> m_waiting{true};
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_started{false};
    std::atomic<std::uint8_t> m_reply{0};
    std::atomic<Outcome> m_outcome{Outcome::Running};
};
