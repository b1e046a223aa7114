// Maps the port names the program uses ("COM1") to Linux device paths.
#pragma once

#include <string>

namespace platform {

// "COMn" (any letter case, n >= 1) maps to the device chosen on the command
// line (--port) when there is one, else to $TESSARO_PORT when that is set and
// not empty, else to /dev/ttyS(n-1). A name that already is an absolute path
// is used as it stands. Anything else maps to an empty string.
std::string DevicePathForPortName(const std::string& portName);

// The device of `tessaro --port DEVICE`; an empty path takes the choice back.
void SetCommandLinePortDevice(const std::string& devicePath);

} // namespace platform
