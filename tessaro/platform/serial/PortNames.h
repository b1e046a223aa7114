// Maps the port names the program uses ("COM1") to Linux device paths.
#pragma once

#include <string>

namespace platform {

// Where the device of a port name comes from, in the order they win.
enum class PortDeviceSource {
    AbsolutePath, // the name is a device path itself
    Session,      // the line opened in the window over --port or TESSARO_PORT
    CommandLine,  // tessaro --port DEVICE
    Environment,  // $TESSARO_PORT
    Remembered,   // the line chosen in the window, kept in the configuration
    ComDefault,   // COMn -> /dev/ttyS(n-1)
    None,         // not a port name
};

struct PortDevice {
    std::string path;
    PortDeviceSource source = PortDeviceSource::None;
};

// "COMn" (any letter case, n >= 1) maps to the line opened in the window for
// this session when there is one, else to the device chosen on the command
// line (--port) when there is one, else to $TESSARO_PORT when that is set and
// not empty, else to the remembered line when there is one, else to
// /dev/ttyS(n-1). A name that already is an absolute path is used as it
// stands. Anything else maps to an empty path.
PortDevice ResolvePortName(const std::string& portName);
std::string DevicePathForPortName(const std::string& portName);

// The device of `tessaro --port DEVICE`; an empty path takes the choice back.
void SetCommandLinePortDevice(const std::string& devicePath);
// The line opened in the window while --port or TESSARO_PORT chooses another:
// it serves this session only; an empty path takes it back.
void SetSessionPortDevice(const std::string& devicePath);
const std::string& SessionPortDevice();
// The line chosen in the window (read from the configuration at start, set
// again by each new choice); an empty path takes the choice back.
void SetRememberedPortDevice(const std::string& devicePath);

} // namespace platform
