/*
 * Turns a port name into a device path by trying the possible sources in a fixed order. Three
 * function-local strings hold the choices made at run time, and an empty string means no choice.
 * The setters overwrite them and ResolvePortName looks at them afresh on each call, so a new
 * choice counts from the next lookup.
 */
#include "platform/serial/PortNames.h"

#include <cctype>
#include <cstdlib>

namespace platform {

namespace {

// The number n of a "COMn" name, or 0 when the name is not one.
int ComPortNumber(const std::string& name) {
    // Three letters and one to four digits: the number ends at 9999 at most and cannot overflow.
    if (name.size() < 4 || name.size() > 7) {
        return 0;
    }
    for (size_t i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) {
            return 0;
        }
    }
    int number = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
            return 0;
        }
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

std::string& CommandLineDevice() {
    static std::string device;
    return device;
}

std::string& SessionDevice() {
    static std::string device;
    return device;
}

std::string& RememberedDevice() {
    static std::string device;
    return device;
}

} // namespace

void SetCommandLinePortDevice(const std::string& devicePath) {
    CommandLineDevice() = devicePath;
}

void SetSessionPortDevice(const std::string& devicePath) {
    SessionDevice() = devicePath;
}

const std::string& SessionPortDevice() {
    return SessionDevice();
}

void SetRememberedPortDevice(const std::string& devicePath) {
    RememberedDevice() = devicePath;
}

PortDevice ResolvePortName(const std::string& portName) {
    if (!portName.empty() && portName.front() == '/') {
        return {portName, PortDeviceSource::AbsolutePath};
    }
    // "COM0" also comes out as 0 and is refused like a name of another form.
    int number = ComPortNumber(portName);
    if (number < 1) {
        return {};
    }
    // From here the number matters only to the last fallback: with a session device set, COM1 and
    // COM7 both give that device.
    if (!SessionDevice().empty()) {
        return {SessionDevice(), PortDeviceSource::Session};
    }
    if (!CommandLineDevice().empty()) {
        return {CommandLineDevice(), PortDeviceSource::CommandLine};
    }
    const char* configured = std::getenv("TESSARO_PORT");
    if (configured != nullptr && configured[0] != '\0') {
        return {configured, PortDeviceSource::Environment};
    }
    if (!RememberedDevice().empty()) {
        return {RememberedDevice(), PortDeviceSource::Remembered};
    }
    // COM1 gives /dev/ttyS0.
    return {"/dev/ttyS" + std::to_string(number - 1), PortDeviceSource::ComDefault};
}

std::string DevicePathForPortName(const std::string& portName) {
    return ResolvePortName(portName).path;
}

} // namespace platform
