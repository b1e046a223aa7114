// The serial lines present on this computer, for the operator to choose the
// machine's line from: USB adapters by their stable /dev/serial/by-id names,
// USB adapters without one, and the built-in ports that really have a UART.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

enum class SerialLineKind { UsbById, UsbSerial, UsbModem, Uart };

struct SerialLineEntry {
    std::string path;       // what to open: the by-id link, else the device
    std::string kernelName; // ttyUSB0, ttyACM0, ttyS0
    SerialLineKind kind = SerialLineKind::Uart;
    std::string description; // maker and product, or the UART's type
    // Why the line cannot serve, known without opening it (a UART that
    // cannot make the machine's rate); empty when nothing is known.
    std::string warning;
    // One line for a list: kernel name, description, "(by-id)".
    std::string label() const;
};

// Where the device and sysfs trees are; a test gives folders of its own.
struct SerialLineRoots {
    std::filesystem::path dev = "/dev";
    std::filesystem::path sys = "/sys";
};

// The lines present, in this order: by-id links (by name), then ttyUSB*,
// ttyACM* without a by-id link, then ttyS* whose sysfs entry shows a UART
// (type other than 0), each group in number order. `baudRate` is the rate
// the warnings judge UARTs by.
std::vector<SerialLineEntry> ListSerialLines(uint32_t baudRate, const SerialLineRoots& roots = {});

} // namespace platform
