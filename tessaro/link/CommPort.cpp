/*
 * Runs the receive thread and routes each arriving byte to the queue or to an installed responder.
 * The atomic m_responder carries that choice between threads: StartResponder swaps it from null to
 * a responder, and only the receive thread takes one out again. Open prepares this state before
 * the thread starts, and Close joins the thread before closing the device, so no read runs on a
 * closed one. A new responder first gets the bytes already queued, which keeps arrival order
 * across the hand-over.
 */
#include "link/CommPort.h"

#include "link/CommFailureReporter.h"

#include <pthread.h>
#include <system_error>

CommPort g_commPort;

namespace {

// Bytes taken from the driver per read while draining.
constexpr size_t RECEIVE_CHUNK = 256;

// Stands in the responder slot while no receive thread runs; never called.
class NoReceiver final : public PortResponder {
public:
    void OnByte(std::uint8_t) override {}
    void OnWake() override {}
    void OnLineGone() override {}
    bool Finished() const override { return true; }
    void Released() override {}
};

// Only its address matters: m_responder is compared with it to tell "no thread" from "no
// responder".
NoReceiver g_noReceiver;

PortResponder* ReceiverGone() {
    return &g_noReceiver;
}

} // namespace

CommPort::CommPort()
    : m_bConnected(false), m_bHungUp(false), m_lostBytes(0), m_responder(ReceiverGone()) {}

CommPort::~CommPort() {
    Close();
}

bool CommPort::Open(const std::string& devicePath, const platform::SerialLineSettings& settings) {
    // A port that hung up is marked not connected but still holds its device
    // and its ended thread; release them before the new open.
    Close();
    m_strLastError.clear();
    m_strDevicePath = devicePath;
    m_bHungUp.store(false, std::memory_order_release);
    m_lostBytes.store(0, std::memory_order_release);
    // A plain bool can be reset here because Close has already joined the thread that used it.
    m_bDropping = false;
    if (!m_hComm.open(devicePath, settings, m_strLastError)) {
        return false;
    }
    m_bConnected.store(true, std::memory_order_release);
    // Must precede the thread start. A thread that ended at once would otherwise have its closing
    // mark overwritten with null, and a responder could be installed with nobody to serve it.
    m_responder.store(nullptr, std::memory_order_release);
    try {
        m_hThread = std::thread(ThreadWatchComm, this);
        pthread_setname_np(m_hThread.native_handle(), RECEIVE_THREAD_NAME);
    } catch (const std::system_error& e) {
        m_strLastError = std::string("cannot start the receive thread: ") + e.what();
        // No thread started, so EndReceiving will not put this mark back.
        m_responder.store(ReceiverGone(), std::memory_order_release);
        Close();
        return false;
    }
    return true;
}

void CommPort::Close() {
    // Cleared before the wake-up: the thread tests this flag after each wake, and in the other
    // order it could use up the wake, still see true and wait again.
    m_bConnected.store(false, std::memory_order_release);
    ReleaseDevice();
}

void CommPort::ReleaseDevice() {
    m_hComm.wake();
    // A thread that ended by itself after a hang-up is still joinable and must be joined too.
    if (m_hThread.joinable()) {
        m_hThread.join();
    }
    m_hComm.close();
}

int32_t CommPort::Write(const uint8_t* bytes, int32_t count) {
    // A negative count must stop here, since the cast to size_t would turn -1 into a huge length.
    if (!m_bConnected.load(std::memory_order_acquire) || count <= 0) {
        return 0;
    }
    return static_cast<int32_t>(m_hComm.write(bytes, static_cast<size_t>(count)));
}

bool CommPort::IsReceiving() const {
    return m_responder.load(std::memory_order_acquire) != ReceiverGone();
}

void CommPort::QueueReceivedByte(uint8_t b) {
    if (m_rxQueue.Push(b)) {
        m_bDropping = false;
        return;
    }
    // Three refused bytes in a row add 3 to the count but make one report; the next accepted byte
    // re-arms the report.
    m_lostBytes.fetch_add(1, std::memory_order_acq_rel);
    // Once per run of drops: a flood must not become a flood of reports.
    if (!m_bDropping) {
        m_bDropping = true;
        ReportCommFailure("Receive queue full: bytes received on " + m_strDevicePath +
                          " are being lost");
    }
}

bool CommPort::StartResponder(PortResponder* responder) {
    PortResponder* none = nullptr;
    if (!m_responder.compare_exchange_strong(none, responder, std::memory_order_acq_rel))
        return false;
    // Lets the responder get the queued bytes now instead of at the next received byte.
    m_hComm.wake();
    return true;
}

void CommPort::DeliverReceivedByte(uint8_t b) {
    PortResponder* responder = m_responder.load(std::memory_order_acquire);
    if (responder == nullptr) {
        QueueReceivedByte(b);
        return;
    }
    if (!m_bResponderFed)
        FeedQueuedBytes(responder);
    // It may have finished on the queued bytes alone; this byte then joins the queue behind
    // whatever was left there.
    if (responder->Finished()) {
        ReleaseResponder(responder);
        QueueReceivedByte(b);
        return;
    }
    responder->OnByte(b);
    if (responder->Finished())
        ReleaseResponder(responder);
}

void CommPort::ServeResponderOnWake() {
    PortResponder* responder = m_responder.load(std::memory_order_acquire);
    if (responder == nullptr)
        return;
    if (!m_bResponderFed)
        FeedQueuedBytes(responder);
    if (!responder->Finished())
        responder->OnWake();
    if (responder->Finished())
        ReleaseResponder(responder);
}

void CommPort::FeedQueuedBytes(PortResponder* responder) {
    m_bResponderFed = true;
    uint8_t b = 0;
    // Finished is tested before Pop, so a byte the responder no longer wants stays queued.
    while (!responder->Finished() && m_rxQueue.Pop(b))
        responder->OnByte(b);
}

void CommPort::ReleaseResponder(PortResponder* responder) {
    // While a responder is installed no install can succeed, so this store
    // overwrites nothing but it.
    m_responder.store(nullptr, std::memory_order_release);
    // Needs no ordering with the store above, because only this thread reads the flag.
    m_bResponderFed = false;
    responder->Released();
}

void CommPort::EndReceiving() {
    // One exchange both bars later installs and yields the current responder, so none can slip in
    // between.
    PortResponder* responder = m_responder.exchange(ReceiverGone(), std::memory_order_acq_rel);
    if (responder == nullptr)
        return;
    if (!m_bResponderFed)
        FeedQueuedBytes(responder);
    if (!responder->Finished())
        responder->OnLineGone();
    m_bResponderFed = false;
    responder->Released();
}

void ThreadWatchComm(CommPort* port) {
    uint8_t chunk[RECEIVE_CHUNK];
    bool hungUp = false;
    while (!hungUp && port->m_bConnected.load(std::memory_order_acquire)) {
        platform::SerialDevice::WaitResult waited = port->m_hComm.waitReadable();
        if (waited == platform::SerialDevice::WaitResult::Woken) {
            // Cleared before serving, so a wake-up that arrives during the service stays pending
            // for the next wait.
            port->m_hComm.clearWake();
            port->ServeResponderOnWake();
            continue;
        }
        if (waited == platform::SerialDevice::WaitResult::HungUp) {
            hungUp = true;
        }
        // Drain in arrival order; a hang-up still delivers what came before.
        for (;;) {
            size_t got = 0;
            platform::SerialDevice::ReadResult result =
                port->m_hComm.read(chunk, sizeof chunk, got);
            // Delivered before the result is examined, so bytes that come with a hang-up are kept.
            for (size_t i = 0; i < got; ++i) {
                port->DeliverReceivedByte(chunk[i]);
            }
            if (result == platform::SerialDevice::ReadResult::HungUp) {
                hungUp = true;
                break;
            }
            if (result == platform::SerialDevice::ReadResult::Empty) {
                break;
            }
        }
    }
    if (hungUp) {
        // Stored first, so a thread that sees the port disconnected by this hang-up also sees the
        // reason.
        port->m_bHungUp.store(true, std::memory_order_release);
        port->m_bConnected.store(false, std::memory_order_release);
    }
    port->EndReceiving();
}
