/*
 * Opens, resets and writes to the machine's line through the shared CommPort. Opening copies the
 * fixed settings into the members and builds the port's settings from them, so earlier edits to
 * those members do not last. Each single-byte send ends with a spin that spaces it from the next.
 */
#include "link/MachinePort.h"

#include "link/LinkTiming.h"
#include "platform/serial/PortNames.h"

#include <thread>

namespace {

// The process-wide send buffer. The driver copies the byte at once, so the
// next SendByte may reuse it.
uint8_t g_sendBuffer[1];

} // namespace

void SendByteSpin() {
    for (int outer = 0; outer < SEND_SPIN_OUTER; ++outer) {
        // Volatile keeps the compiler from removing the empty loop; 10 rounds of 1000 make 10000
        // counted steps, whose duration depends on the processor.
        volatile int counter = 0;
        while (counter < SEND_SPIN_INNER) {
            counter = counter + 1;
        }
    }
}

bool CMachinePort::OpenMachinePort() {
    m_strPortName = MACHINE_PORT_NAME;
    m_nBaudRate = MACHINE_BAUD_RATE;
    m_nDataBits = MACHINE_DATA_BITS;
    m_nParity = MACHINE_PARITY;
    m_nStopBits = MACHINE_STOP_BITS;
    m_strLastOpenError.clear();
    if (IsConnected()) {
        return true;
    }
    const platform::SerialLineSettings settings{static_cast<uint32_t>(m_nBaudRate),
                                                static_cast<uint8_t>(m_nDataBits), m_nStopBits,
                                                m_nParity};
    if (!m_port.Open(platform::DevicePathForPortName(m_strPortName), settings)) {
        m_strLastOpenError =
            m_port.LastError().empty() ? "the port did not open" : m_port.LastError();
        return false;
    }
    return true;
}

void CMachinePort::CloseMachinePort() {
    // A hung-up port counts as not connected and is skipped here; CommPort::Open releases its
    // device and thread instead.
    if (IsConnected()) {
        m_port.Close();
    }
}

bool CMachinePort::ReopenMachinePort() {
    CloseMachinePort();
    std::this_thread::sleep_for(PORT_RESET_PAUSE);
    return OpenMachinePort();
}

int32_t CMachinePort::SendByte(uint8_t b) {
    g_sendBuffer[0] = b;
    int32_t written = m_port.Write(g_sendBuffer, 1);
    SendByteSpin();
    return written;
}
