// The real-time half of a run. It answers each ready byte (RPL_NEXT_MOVE) of
// the machine with the next prepared packet and ends the transfer with
// CMD_WORK_END, exactly as the run would from one loop, but it does so on
// the port's receive thread, the moment the byte is read (it is the port's
// responder, see link/PortResponder.h). No drawing, dialog or toolkit yield
// runs there, and no second thread has to wake up, so nothing delays an
// answer; between two ready bytes nothing spins.
//
// Its packets come from a bounded ring that the thread starting the run
// keeps filled far ahead of the machine (Prepare), so that the receive
// thread never waits on it; should the ring run dry all the same, a ready
// byte is answered as soon as the next packet is prepared.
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
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// How many packets of a run are prepared ahead of the machine: at the
// fastest a line carries (about 900 packets a second) the thread that plans
// them may be held up for seconds before the machine could wait for one,
// and the ring stays small (7 bytes a packet).
inline constexpr std::size_t RUN_PACKET_MARGIN = 8192;

class RunSender {
public:
    enum class Outcome {
        Running,
        Finished, // every packet and CMD_WORK_END went out
        Aborted,  // Abort() ended the wait; nothing more was sent
        LineLost, // the line hung up, the port stopped taking bytes, or it
                  // did not let go of the sender in time (Join)
    };

    // A run of `total` packets (the last is the end packet), handed over by
    // Prepare at most `margin` ahead of the machine.
    RunSender(CMachinePort& port, std::int64_t total, std::size_t margin = RUN_PACKET_MARGIN);
    // Every packet prepared at once, in the order the run sends them.
    RunSender(CMachinePort& port, std::vector<MovePacket> packets);
    // Aborts a run still going and joins it (at most the join's deadline).
    ~RunSender();
    RunSender(const RunSender&) = delete;
    RunSender& operator=(const RunSender&) = delete;

    // Installs the sender on the port. False when the port has no receive
    // thread or another responder (Result() is then LineLost).
    bool Start();
    // Hands over the run's next packet; false when `margin` packets wait
    // already. May come before and after Start.
    bool Prepare(const MovePacket& packet);
    // How many more packets Prepare takes now.
    std::size_t Room() const;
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
    // Waiting for the machine's ready byte (not sending, not done, not
    // waiting for a packet to be prepared).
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
