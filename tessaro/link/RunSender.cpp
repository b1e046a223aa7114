#include "link/RunSender.h"

#include "link/MachineProtocol.h"
#include "link/PacketSending.h"
#include "link/PortResponder.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// The receive thread's side of a run. It sends through a CMachinePort of its
// own on the run's CommPort, and it keeps itself alive from its install until
// the port releases it: a caller that gave up waiting (Join) may then drop
// the sender while the receive thread still finishes a call into it, and the
// CommPort, whose receive thread is joined before it goes, is all it needs.
class RunSender::Responder final : public PortResponder {
public:
    Responder(CommPort& port, std::vector<MovePacket> packets)
        : m_port(port), m_packets(std::move(packets)) {}

    // Caller's thread.
    bool Install(const std::shared_ptr<Responder>& self) {
        m_self = self;
        if (m_port.Port().StartResponder(this))
            return true;
        m_self.reset();
        Finish(Outcome::LineLost);
        SignalReleased();
        return false;
    }
    void RequestAbort() { m_abort.store(true, std::memory_order_release); }
    // The caller stopped waiting: whatever the receive thread does next, the
    // run is over.
    void GiveUp() { Finish(Outcome::LineLost); }
    bool WaitForRelease(std::chrono::milliseconds deadline) {
        std::unique_lock<std::mutex> lock(m_releaseMutex);
        return m_releaseSeen.wait_for(lock, deadline, [this] { return IsReleased(); });
    }

    int Sent() const { return m_sent.load(std::memory_order_acquire); }
    bool Waiting() const { return m_waiting.load(std::memory_order_acquire); }
    bool IsReleased() const { return m_released.load(std::memory_order_acquire); }
    Outcome Result() const { return m_outcome.load(std::memory_order_acquire); }
    std::uint8_t LastReply() const { return m_reply.load(std::memory_order_acquire); }

    // Receive thread.
    void OnByte(std::uint8_t b) override;
    void OnWake() override {
        if (m_abort.load(std::memory_order_acquire))
            Finish(Outcome::Aborted);
    }
    void OnLineGone() override { Finish(Outcome::LineLost); }
    bool Finished() const override { return Result() != Outcome::Running; }
    void Released() override {
        // Dropped at the end of this call, after the last touch of a member.
        const std::shared_ptr<Responder> self = std::move(m_self);
        SignalReleased();
    }

private:
    // The first outcome stays: the receive thread and a caller giving up may
    // both end the run.
    void Finish(Outcome outcome) {
        m_waiting.store(false, std::memory_order_release);
        Outcome running = Outcome::Running;
        m_outcome.compare_exchange_strong(running, outcome, std::memory_order_acq_rel);
    }
    void SignalReleased() {
        {
            std::lock_guard<std::mutex> lock(m_releaseMutex);
            m_released.store(true, std::memory_order_release);
        }
        m_releaseSeen.notify_all();
    }

    CMachinePort m_port;
    const std::vector<MovePacket> m_packets;
    std::size_t m_next = 0; // receive thread only
    std::shared_ptr<Responder> m_self;
    std::atomic<int> m_sent{0};
    std::atomic<bool> m_waiting{true};
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_released{false};
    std::atomic<std::uint8_t> m_reply{0};
    std::atomic<Outcome> m_outcome{Outcome::Running};
    std::mutex m_releaseMutex;
    std::condition_variable m_releaseSeen;
};

// Every byte the machine sends while the run waits is taken; only the ready
// byte is answered, the others are dropped.
void RunSender::Responder::OnByte(std::uint8_t b) {
    if (Finished())
        return;
    m_reply.store(b, std::memory_order_release);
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
    if (m_next == m_packets.size()) {
        m_port.SendByte(CMD_WORK_END);
        Finish(Outcome::Finished);
        return;
    }
    m_waiting.store(true, std::memory_order_release);
}

RunSender::RunSender(CMachinePort& port, std::vector<MovePacket> packets)
    : m_commPort(port.Port()),
      m_responder(std::make_shared<Responder>(port.Port(), std::move(packets))) {}

RunSender::~RunSender() {
    Abort();
    Join();
}

bool RunSender::Start() {
    m_started = m_responder->Install(m_responder);
    return m_started;
}

void RunSender::Abort() {
    m_responder->RequestAbort();
    if (m_started && !Done())
        m_commPort.WakeResponder();
}

bool RunSender::Join(std::chrono::milliseconds deadline) {
    if (!m_started)
        return true;
    // Given up once, it is never waited for again (the destructor joins too).
    if (m_gaveUp)
        return m_responder->IsReleased();
    if (m_responder->WaitForRelease(deadline))
        return true;
    m_responder->GiveUp();
    m_sentAtGiveUp = m_responder->Sent();
    m_resultAtGiveUp = m_responder->Result();
    m_gaveUp = true;
    return false;
}

int RunSender::Sent() const {
    return m_gaveUp ? m_sentAtGiveUp : m_responder->Sent();
}

bool RunSender::WaitingForMachine() const {
    return !m_gaveUp && m_responder->Waiting();
}

bool RunSender::Done() const {
    return m_gaveUp || m_responder->IsReleased();
}

RunSender::Outcome RunSender::Result() const {
    return m_gaveUp ? m_resultAtGiveUp : m_responder->Result();
}

std::uint8_t RunSender::LastReply() const {
    return m_responder->LastReply();
}
