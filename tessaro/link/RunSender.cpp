#include "link/RunSender.h"

#include "link/MachineProtocol.h"
#include "link/PacketSending.h"

#include <pthread.h>
#include <system_error>

RunSender::RunSender(CMachinePort& port, std::vector<MovePacket> packets)
    : m_port(port), m_packets(std::move(packets)) {}

RunSender::~RunSender() {
    Abort();
    Join();
}

bool RunSender::Start(std::string& error) {
    try {
        m_thread = std::thread([this] { Run(); });
        pthread_setname_np(m_thread.native_handle(), RUN_SENDER_THREAD_NAME);
    } catch (const std::system_error& e) {
        error = std::string("cannot start the sending thread: ") + e.what();
        m_outcome.store(Outcome::LineLost, std::memory_order_release);
        return false;
    }
    return true;
}

void RunSender::Abort() {
    m_abort.store(true, std::memory_order_release);
    m_port.Queue().WakeConsumer();
}

void RunSender::Join() {
    if (m_thread.joinable())
        m_thread.join();
}

RunSender::Outcome RunSender::WaitUntilReady() {
    RxQueue& queue = m_port.Queue();
    std::uint8_t reply = 0;
    m_reply.store(0, std::memory_order_release);
    m_waiting.store(true, std::memory_order_release);
    for (;;) {
        // Read before every test below, so that a push, an abort or a
        // hang-up after them ends the sleep at once.
        const std::uint32_t signal = queue.Signal();
        if (queue.Pop(reply)) {
            m_reply.store(reply, std::memory_order_release);
            if (reply == RPL_NEXT_MOVE)
                break;
            continue;
        }
        if (m_abort.load(std::memory_order_acquire)) {
            m_waiting.store(false, std::memory_order_release);
            return Outcome::Aborted;
        }
        if (!m_port.IsConnected()) {
            // A byte may have landed between the pop and the test.
            if (queue.Count() != 0)
                continue;
            m_waiting.store(false, std::memory_order_release);
            return Outcome::LineLost;
        }
        queue.WaitForPush(signal);
    }
    m_waiting.store(false, std::memory_order_release);
    return Outcome::Running;
}

void RunSender::Run() {
    Outcome outcome = Outcome::Finished;
    for (const MovePacket& packet : m_packets) {
        outcome = WaitUntilReady();
        if (outcome != Outcome::Running)
            break;
        if (!SendPreparedPacket(m_port, packet)) {
            outcome = Outcome::LineLost;
            break;
        }
        m_sent.fetch_add(1, std::memory_order_acq_rel);
        outcome = Outcome::Finished;
    }
    if (outcome == Outcome::Finished)
        m_port.SendByte(CMD_WORK_END);
    m_outcome.store(outcome, std::memory_order_release);
}
