#include "link/RunSender.h"

#include "link/MachineProtocol.h"
#include "link/PacketSending.h"
#include "link/PortResponder.h"
#include "link/PreparedPackets.h"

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
    Responder(CommPort& port, std::int64_t total, std::size_t margin)
        : m_port(port), m_total(total), m_prepared(margin) {}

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
    bool Prepare(const MovePacket& packet) { return m_prepared.Push(packet); }
    // True once after the receive thread found no packet prepared: it owes
    // the machine one and must be woken to send it.
    bool TakeStarved() { return m_starved.exchange(false, std::memory_order_seq_cst); }
    std::size_t Room() const { return m_prepared.Room(); }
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
        if (m_abort.load(std::memory_order_acquire)) {
            Finish(Outcome::Aborted);
            return;
        }
        AnswerOwed();
    }
    void OnLineGone() override { Finish(Outcome::LineLost); }
    bool Finished() const override { return Result() != Outcome::Running; }
    void Released() override {
        // Dropped at the end of this call, after the last touch of a member.
        const std::shared_ptr<Responder> self = std::move(m_self);
        SignalReleased();
    }

private:
    // Sends the next packet for a ready byte; false when none is prepared
    // yet (the answer is then owed).
    bool AnswerReady();
    void AnswerOwed() {
        while (m_owed > 0 && !Finished() && AnswerReady())
            --m_owed;
    }
    bool TakePrepared(MovePacket& packet) {
        if (m_prepared.Pop(packet))
            return true;
        // Said before looking again, so that a packet prepared meanwhile
        // either is found here or wakes the thread.
        m_starved.store(true, std::memory_order_seq_cst);
        if (!m_prepared.Pop(packet))
            return false;
        m_starved.store(false, std::memory_order_seq_cst);
        return true;
    }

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
    const std::int64_t m_total;
    PreparedPackets m_prepared;
    int m_owed = 0; // ready bytes not answered yet; receive thread only
    std::atomic<bool> m_starved{false};
    std::shared_ptr<Responder> m_self;
    std::atomic<int> m_sent{0}; // written by the receive thread only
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
    ++m_owed;
    AnswerOwed();
}

bool RunSender::Responder::AnswerReady() {
    m_waiting.store(false, std::memory_order_release);
    MovePacket packet;
    if (!TakePrepared(packet))
        return false;
    if (!SendPreparedPacket(m_port, packet)) {
        Finish(Outcome::LineLost);
        return true;
    }
    const int sent = m_sent.load(std::memory_order_relaxed) + 1;
    m_sent.store(sent, std::memory_order_release);
    if (sent == m_total) {
        m_port.SendByte(CMD_WORK_END);
        Finish(Outcome::Finished);
        return true;
    }
    m_waiting.store(true, std::memory_order_release);
    return true;
}

RunSender::RunSender(CMachinePort& port, std::int64_t total, std::size_t margin)
    : m_commPort(port.Port()),
      m_responder(std::make_shared<Responder>(port.Port(), total, margin)) {}

RunSender::RunSender(CMachinePort& port, std::vector<MovePacket> packets)
    : RunSender(port, static_cast<std::int64_t>(packets.size()), packets.size()) {
    for (const MovePacket& packet : packets)
        Prepare(packet);
}

bool RunSender::Prepare(const MovePacket& packet) {
    if (!m_responder->Prepare(packet))
        return false;
    if (m_responder->TakeStarved())
        m_commPort.WakeResponder();
    return true;
}

std::size_t RunSender::Room() const {
    return m_responder->Room();
}

RunSender::~RunSender() {
    // The port still holds a pointer to this object, so it must let go before the members are
    // destroyed.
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
