/*
 * Drives a run from the port's receive thread, one packet per ready byte. Start installs the
 * sender, OnByte sends and counts, and Finish fixes the outcome; the port then calls Released,
 * which makes Done true. The starting thread shares only atomics with it, and the object must
 * outlive its installation.
 */
#include "link/RunSender.h"

#include "link/MachineProtocol.h"
#include "link/PacketSending.h"

#include <chrono>
#include <thread>

namespace {

// How often Join looks whether the port has let go of the sender.
constexpr std::chrono::milliseconds JOIN_POLL{1};

} // namespace

RunSender::RunSender(CMachinePort& port, std::vector<MovePacket> packets)
    : m_port(port), m_packets(std::move(packets)) {}

RunSender::~RunSender() {
    // The port still holds a pointer to this object, so it must let go before the members are
    // destroyed.
    Abort();
    Join();
}

bool RunSender::Start() {
    if (!m_port.Port().StartResponder(this)) {
        m_outcome.store(Outcome::LineLost, std::memory_order_release);
        // Never installed, so the port will not call Released; setting it here makes Done true.
        m_released.store(true, std::memory_order_release);
        return false;
    }
    m_started.store(true, std::memory_order_release);
    return true;
}

void RunSender::Abort() {
    // Set before the wake-up, so that OnWake finds it.
    m_abort.store(true, std::memory_order_release);
    if (m_started.load(std::memory_order_acquire) && !Done())
        m_port.Port().WakeResponder();
}

void RunSender::Join() {
    if (!m_started.load(std::memory_order_acquire))
        return;
    while (!Done())
        std::this_thread::sleep_for(JOIN_POLL);
}

void RunSender::Finish(Outcome outcome) {
    m_waiting.store(false, std::memory_order_release);
    m_outcome.store(outcome, std::memory_order_release);
}

// Every byte the machine sends while the run waits is taken; only the ready
// byte is answered, the others are dropped.
void RunSender::OnByte(std::uint8_t b) {
    if (Finished())
        return;
    m_reply.store(b, std::memory_order_release);
    // Tested before the answer, so an abort wins over a ready byte that arrives with it. A packet
    // already being sent is completed.
    if (m_abort.load(std::memory_order_acquire)) {
        Finish(Outcome::Aborted);
        return;
    }
    if (b != RPL_NEXT_MOVE)
        return;
    m_waiting.store(false, std::memory_order_release);
    if (!SendPreparedPacket(m_port, m_packets[m_next])) {
        Finish(Outcome::LineLost);
        return;
    }
    ++m_next;
    m_sent.store(static_cast<int>(m_next), std::memory_order_release);
    // The last packet is followed at once by CMD_WORK_END, without waiting for another ready byte.
    if (m_next == m_packets.size()) {
        m_port.SendByte(CMD_WORK_END);
        Finish(Outcome::Finished);
        return;
    }
    m_waiting.store(true, std::memory_order_release);
}

void RunSender::OnWake() {
    if (!Finished() && m_abort.load(std::memory_order_acquire))
        Finish(Outcome::Aborted);
}

void RunSender::OnLineGone() {
    if (!Finished())
        Finish(Outcome::LineLost);
}
