/*
 * Checks how a port name becomes a device path, and which source wins for COM names: the command
 * line, then the environment, then the numbered serial device. Both overrides outlast a single
 * call, so the tests undo what they set to keep later ones independent.
 */
#include "platform/serial/PortNames.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(PortNames, ComNamesMapToSerialDevices) {
    unsetenv("TESSARO_PORT");
    // Device numbers start at zero, so COM10 becomes ttyS9; case is ignored and a full device path
    // passes through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"com2", "/dev/ttyS1"},
        {"COM10", "/dev/ttyS9"},
        {"COM0", ""},
        {"COM", ""},
        {"COMX", ""},
        {"LPT1", ""},
        {"", ""},
        {"COM1 ", ""},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"-1", ""},
    };
    for (auto [name, path] : cases) {
        EXPECT_EQ(platform::DevicePathForPortName(name), path) << name;
    }
}

TEST(PortNames, EnvironmentChoosesTheDeviceForComNames) {
    setenv("TESSARO_PORT", "/dev/pts/7", 1);
    EXPECT_EQ(platform::DevicePathForPortName("COM1"), "/dev/pts/7");
    EXPECT_EQ(platform::DevicePathForPortName("/dev/ttyS3"), "/dev/ttyS3");
    EXPECT_EQ(platform::DevicePathForPortName("LPT1"), "");
    setenv("TESSARO_PORT", "", 1);
    EXPECT_EQ(platform::DevicePathForPortName("COM1"), "/dev/ttyS0");
    unsetenv("TESSARO_PORT");
}

TEST(PortNames, CommandLineDeviceWinsOverTheEnvironment) {
    setenv("TESSARO_PORT", "/dev/pts/7", 1);
    platform::SetCommandLinePortDevice("/dev/ttyUSB1");
    EXPECT_EQ(platform::DevicePathForPortName("COM1"), "/dev/ttyUSB1");
    // Even the command line device replaces only COM names, not an explicit path.
    EXPECT_EQ(platform::DevicePathForPortName("/dev/ttyS3"), "/dev/ttyS3");
    platform::SetCommandLinePortDevice("");
    EXPECT_EQ(platform::DevicePathForPortName("COM1"), "/dev/pts/7");
    unsetenv("TESSARO_PORT");
    EXPECT_EQ(platform::DevicePathForPortName("COM1"), "/dev/ttyS0");
}

} // namespace
