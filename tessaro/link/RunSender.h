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
// Abort() the wait for the machine. Every call below comes from that thread.
#pragma once

#include "link/LinkTiming.h"
#include "link/MachinePort.h"
#include "link/MovePacket.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class RunSender {
public:
    enum class Outcome {
        Running,
        Finished, // every packet and CMD_WORK_END went out
        Aborted,  // Abort() ended the wait; nothing more was sent
        LineLost, // the line hung up, the port stopped taking bytes, or it
                  // did not let go of the sender in time (Join)
    };

    // `packets` in the order the run sends them; the last is the end packet.
    RunSender(CMachinePort& port, std::vector<MovePacket> packets);
    // Aborts a run still going and joins it (at most the join's deadline).
    ~RunSender();
    RunSender(const RunSender&) = delete;
    RunSender& operator=(const RunSender&) = delete;

    // Installs the sender on the port. False when the port has no receive
    // thread or another responder (Result() is then LineLost).
    bool Start();
    // Ends the wait for the machine: no packet is sent after it.
    void Abort();
    // Waits until the port has let go of the sender, at most `deadline`.
    // True when it has. False when the deadline passed: the sender is then
    // told it is finished, counts as Done with Result() LineLost (unless it
    // had ended otherwise just then) and Sent() as it stood; what the
    // receive thread still holds of it stays alive until the port lets go.
    bool Join(std::chrono::milliseconds deadline = RUN_SENDER_JOIN_DEADLINE);

    // Packets handed to the port so far.
    int Sent() const;
    // Waiting for the machine's ready byte (not sending, not done).
    bool WaitingForMachine() const;
    // The port has let go of the sender, or Join gave up on it; Sent() and
    // Result() are final.
    bool Done() const;
    Outcome Result() const;
    // The last byte the run took from the machine (m_reply of the run).
    std::uint8_t LastReply() const;

private:
    // The part the receive thread uses; see RunSender.cpp.
    class Responder;

    CommPort& m_commPort;
    std::shared_ptr<Responder> m_responder;
    bool m_started = false;
    // Join's deadline passed; the results below are the final ones.
    bool m_gaveUp = false;
    int m_sentAtGiveUp = 0;
    Outcome m_resultAtGiveUp = Outcome::LineLost;
};
