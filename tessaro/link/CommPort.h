// The serial port to the machine: opens a device with the line settings it is
// given, writes bytes without waiting for them to leave, and runs one receive
// thread, ThreadWatchComm, that moves every received byte into the receive
// queue, or hands it to the installed responder (see PortResponder).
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

    // Opens `devicePath` with `settings` and starts the receive thread; true
    // when both succeeded. A port still open is closed first.
    bool Open(const std::string& devicePath, const platform::SerialLineSettings& settings);
    // Wakes the receive thread and waits for it to end, then closes the
    // device. The receive queue keeps its bytes.
    void Close();
    // Hands the bytes to the driver and returns the count written; 0 and
    // nothing sent while the port is not connected.
    int32_t Write(const uint8_t* bytes, int32_t count);

    // The bytes received while no responder is installed. Only the receive
    // thread pushes; the thread that talks to the machine pops and clears.
    RxQueue& Queue() { return m_rxQueue; }

    // Hands every received byte to `responder` from now on, on the receive
    // thread, until it is finished or the receive thread ends; either way the
    // receive thread then calls its Released, exactly once. False, and
    // nothing installed, while another responder is installed or no receive
    // thread runs (it was never started, or it has ended).
    bool StartResponder(PortResponder* responder);
    // Wakes the receive thread so that the responder looks at its state.
    void WakeResponder() { m_hComm.wake(); }

    // True from a successful open until the close, or until the line hangs up.
    bool IsConnected() const { return m_bConnected.load(std::memory_order_acquire); }
    // True while the receive thread runs.
    bool IsReceiving() const;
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

private:
    friend void ThreadWatchComm(CommPort* port);
    void ReleaseDevice();
    // Receive thread: queues one byte, counting and reporting a full queue.
    void QueueReceivedByte(uint8_t b);
    // Receive thread: a received byte to the responder, or to the queue.
    void DeliverReceivedByte(uint8_t b);
    // Receive thread: the responder's turn after a wake-up.
    void ServeResponderOnWake();
    // Receive thread: a newly installed responder first gets the bytes the
    // queue held, in order, until it is finished.
    void FeedQueuedBytes(PortResponder* responder);
    // Receive thread: takes a finished responder out; its last touch of it.
    void ReleaseResponder(PortResponder* responder);
    // Receive thread, as it ends: nothing can be installed from now on; a
    // responder still installed is told and released.
    void EndReceiving();

    platform::SerialDevice m_hComm;
    std::thread m_hThread;
    RxQueue m_rxQueue;
    std::string m_strDevicePath;
    std::atomic<bool> m_bConnected;
    std::atomic<bool> m_bHungUp;
    std::atomic<uint64_t> m_lostBytes;
    // The hand-over of the receive thread's bytes, one word:
    //   nullptr          no responder; StartResponder may install one
    //   a responder      installed; only the receive thread takes it out
    //   ReceiverGone()   no receive thread; nothing can be installed until
    //                    the next Open starts one
    // Open moves it from ReceiverGone() to nullptr before the thread starts,
    // the receive thread's last act moves it back, releasing whatever it
    // held; so an install either happens before that act, and is released
    // by it, or fails.
    std::atomic<PortResponder*> m_responder;
    // Receive thread only: the installed responder has had the queue's bytes.
    bool m_bResponderFed = false;
    // Receive thread only: the queue refused the last byte.
    bool m_bDropping = false;
    std::string m_strLastError;
};

// The one port of the process.
extern CommPort g_commPort;
