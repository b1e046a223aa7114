// A serial device on Linux: raw termios at any baud rate (termios2), exclusive
// access, non-blocking reads and writes, and a blocking wait for received
// bytes that another thread can interrupt.
#pragma once

#include "platform/serial/LineLatency.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The port object's codings of the stop bits and the parity.
enum class StopBits : uint8_t { One = 0, OneAndHalf = 1, Two = 2 };
enum class Parity : uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };

struct SerialLineSettings {
    uint32_t baudRate = 0;
    uint8_t dataBits = 8;
    StopBits stopBits = StopBits::One;
    Parity parity = Parity::None;
};

class SerialDevice {
public:
    enum class WaitResult { Readable, Woken, HungUp };
    enum class ReadResult { Data, Empty, HungUp };

    SerialDevice() = default;
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens the device, takes it exclusively, applies raw mode with the given
    // line settings and discards whatever the device held. On failure the
    // device stays closed and `error` says what went wrong.
    bool open(const std::string& devicePath, const SerialLineSettings& settings,
              std::string& error);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    // After a successful open: why the line may still not serve (a UART
    // that cannot make the rate asked for); empty when nothing is known.
    const std::string& lineWarning() const { return m_lineWarning; }
    // After a successful open: what was done about the adapter's latency and
    // the timer it holds replies by.
    const LineLatency& lineLatency() const { return m_latency; }

    // Hands all `count` bytes to the kernel; a short or would-block write is
    // continued once the device takes more. Returns the number written, which
    // is less than `count` only when the device hung up or stays full.
    size_t write(const uint8_t* bytes, size_t count);
    // How many times bytes were handed to the kernel since the device was
    // made: a packet sent in one write adds one.
    uint64_t writeCalls() const { return m_writeCalls.load(std::memory_order_relaxed); }

    // Non-blocking: stores up to `capacity` bytes, `got` tells how many.
    ReadResult read(uint8_t* buffer, size_t capacity, size_t& got);

    // Blocks until bytes can be read, the device hangs up or wake() is called.
    WaitResult waitReadable();
    // Makes a current or the next waitReadable() return Woken.
    void wake();
    // Consumes a pending wake-up, so that the next wait blocks again.
    void clearWake();

private:
    int m_fd = -1;
    int m_wakeFd = -1;
    std::string m_lineWarning;
    LineLatency m_latency;
    std::atomic<uint64_t> m_writeCalls{0};
};

} // namespace platform
