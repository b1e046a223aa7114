// The view-level operations on the machine port: open the machine's line with
// the fixed line settings, close, reopen, and send one byte followed by the
// fixed pacing spin. The view owns one CMachinePort; it works on the
// process's one CommPort.
#pragma once

#include "link/CommPort.h"

#include <cstdint>
#include <string>

class CMachinePort {
public:
    explicit CMachinePort(CommPort& port = g_commPort) : m_port(port) {}

    // Writes the fixed line settings into the members, then opens the port
    // with them on the device of MACHINE_PORT_NAME (platform::PortNames says
    // which) unless it is connected already. True when the port is connected
    // afterwards; otherwise LastOpenError() says why.
    bool OpenMachinePort();
    // Why the last OpenMachinePort failed (a missing device, a permission the
    // user lacks, a device another program holds); empty after a success.
    const std::string& LastOpenError() const { return m_strLastOpenError; }
    // After a successful open: the line opened but its UART cannot make the
    // machine's rate (the machine would see garbage); empty when it can.
    const std::string& LineWarning() const { return m_port.LineWarning(); }
    // What the operator is told about the line: the open's failure, the
    // line's warning, or nothing.
    std::string PortReport(bool opened) const { return opened ? LineWarning() : LastOpenError(); }
    // Closes the port if it is connected.
    void CloseMachinePort();
    // The port reset: close, PORT_RESET_PAUSE so that the old receive
    // thread has ended, open. The result is OpenMachinePort's.
    bool ReopenMachinePort();
    // Sends one byte (0 included) through the process-wide send buffer, then
    // spins SEND_SPIN_OUTER x SEND_SPIN_INNER iterations. Returns the count
    // written: 0, with the spin still made, while the port is not connected.
    int32_t SendByte(uint8_t b);

    bool IsConnected() const { return m_port.IsConnected(); }
    CommPort& Port() { return m_port; }
    RxQueue& Queue() { return m_port.Queue(); }

    // Line settings, rewritten before each open. Stop bits in the port's
    // coding: 0 one, 1 one and a half, 2 two.
    platform::StopBits m_nStopBits = platform::StopBits::One;
    platform::Parity m_nParity = platform::Parity::None;
    int32_t m_nDataBits = 0;
    int32_t m_nBaudRate = 0;
    std::string m_strPortName;

private:
    CommPort& m_port;
    std::string m_strLastOpenError;
};

// The fixed settings of the machine line.
inline constexpr const char* MACHINE_PORT_NAME = "COM1";
inline constexpr int32_t MACHINE_BAUD_RATE = 76800;
inline constexpr int32_t MACHINE_DATA_BITS = 8;
inline constexpr platform::Parity MACHINE_PARITY = platform::Parity::None;
inline constexpr platform::StopBits MACHINE_STOP_BITS = platform::StopBits::Two;

// The pacing spin alone, as SendByte makes it.
void SendByteSpin();
