// The serial port to the machine: opens the device with fixed line settings,
// writes bytes without waiting for them to leave, and runs one receive thread,
// ThreadWatchComm, that moves every received byte into the receive queue.
#pragma once

#include "link/PortResponder.h"
#include "link/RxQueue.h"
#include "platform/serial/SerialDevice.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class CommPort;

// The name the receive thread carries in the system's thread list.
inline constexpr const char* RECEIVE_THREAD_NAME = "ThreadWatchComm";

// The receive thread's body. It is started only on an open device, so it
// has no set-up of its own that could fail.
void ThreadWatchComm(CommPort* port);

class CommPort {
public:
    CommPort();
    // Stops the receive thread so that the process can end cleanly.
    ~CommPort();
    CommPort(const CommPort&) = delete;
    CommPort& operator=(const CommPort&) = delete;

    // True when the device is open and the receive thread runs.
    bool Open(const std::string& name, uint32_t baud, uint8_t dataBits, platform::StopBits stopBits,
              platform::Parity parity);
    // Wakes the receive thread and waits for it to end, then closes the
    // device. The receive queue keeps its bytes.
    void Close();
    // Hands the bytes to the driver and returns the count written; 0 and
    // nothing sent while the port is not connected.
    int32_t Write(const uint8_t* bytes, int32_t count);

    // Hands every received byte to `responder` from now on, on the receive
    // thread, until it says it is finished (see PortResponder). False, and
    // nothing installed, while the receive thread is not running or another
    // responder is installed.
    bool StartResponder(PortResponder* responder);
    // Wakes the receive thread so that the responder looks at its state.
    void WakeResponder() { m_hComm.wake(); }

    // True while the receive thread runs.
    bool IsReceiving() const { return m_bReceiving.load(std::memory_order_acquire); }
    // True when the line hung up (device gone, far end closed) since the last
    // open; the port then counts as not connected.
    bool HasHungUp() const { return m_bHungUp.load(std::memory_order_acquire); }
    // Why the last open failed; empty after a successful one.
    const std::string& LastError() const { return m_strLastError; }
    // After a successful open: a line that opened but cannot make the rate.
    const std::string& LineWarning() const { return m_hComm.lineWarning(); }
    // Received bytes dropped because the receive queue was full, since the
    // last open. Each run of drops is also reported once (ReportCommFailure).
    uint64_t LostBytes() const { return m_lostBytes.load(std::memory_order_acquire); }

    platform::SerialDevice m_hComm;
    std::string m_strPortName;
    std::atomic<bool> m_bConnected;
    std::thread m_hThread;
    RxQueue m_rxQueue;

private:
    friend void ThreadWatchComm(CommPort* port);
    void ReleaseDevice();
    // Receive thread: queues one byte, counting and reporting a full queue.
    void QueueReceivedByte(uint8_t b);
    // Receive thread: a received byte to the responder, or to the queue.
    void DeliverReceivedByte(uint8_t b);
    // Receive thread: the responder's turn after a wake-up; it first gets
    // the bytes the queue held when it was installed.
    void ServeResponderOnWake();
    // Receive thread: removes a finished responder.
    void ReleaseResponderIfFinished();
    // Receive thread: removes the installed responder; its last touch of it.
    void ReleaseResponder(PortResponder* responder);
    // Receive thread: the line is gone; the responder is told and removed.
    void ReleaseResponderAtLineEnd();

    std::atomic<bool> m_bReceiving;
    std::atomic<bool> m_bHungUp;
    std::atomic<uint64_t> m_lostBytes;
    std::atomic<PortResponder*> m_responder{nullptr};
    // Receive thread only: the installed responder has had the queue's bytes.
    bool m_bResponderFed = false;
    // Receive thread only: the queue refused the last byte.
    bool m_bDropping = false;
    std::string m_strLastError;
};

// The one port of the process.
extern CommPort g_commPort;
