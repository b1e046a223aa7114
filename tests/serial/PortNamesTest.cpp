/*
 * Checks how a port name becomes a device path and which setting decides it. The command-line
 * device, the remembered device and TESSARO_PORT all outlive a single call, so each test sets what
 * it needs, resolves names, then clears what it set. A test that left one behind would change the
 * COM answers of later tests in the same process.
 */
#include "platform/serial/PortNames.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(PortNames, ComNamesMapToSerialDevices) {
    unsetenv("TESSARO_PORT");
    // The device number is one below the COM number, so COM10 gives /dev/ttyS9 and COM0 has no
    // device. Case does not matter, but a trailing space spoils the name; a refused name gives an
    // empty path.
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
    // A variable that is set but empty counts as unset, so COM1 falls back to /dev/ttyS0.
    setenv("TESSARO_PORT", "", 1);
    EXPECT_EQ(platform::DevicePathForPortName("COM1"), "/dev/ttyS0");
    unsetenv("TESSARO_PORT");
}

TEST(PortNames, CommandLineDeviceWinsOverTheEnvironment) {
    setenv("TESSARO_PORT", "/dev/pts/7", 1);
    platform::SetCommandLinePortDevice("/dev/ttyUSB1");
    EXPECT_EQ(platform::DevicePathForPortName("COM1"), "/dev/ttyUSB1");
    EXPECT_EQ(platform::DevicePathForPortName("/dev/ttyS3"), "/dev/ttyS3");
    // An empty string withdraws the command-line device, and the environment's choice, still set,
    // shows through again.
    platform::SetCommandLinePortDevice("");
    EXPECT_EQ(platform::DevicePathForPortName("COM1"), "/dev/pts/7");
    unsetenv("TESSARO_PORT");
    EXPECT_EQ(platform::DevicePathForPortName("COM1"), "/dev/ttyS0");
}

// The line chosen in the window serves only when neither --port nor
// TESSARO_PORT says otherwise; each answer names where it came from.
TEST(PortNames, RememberedLineComesAfterCommandLineAndEnvironment) {
    using S = platform::PortDeviceSource;
    struct Case {
        const char* commandLine;
        const char* environment;
        const char* remembered;
        const char* name;
        const char* path;
        S source;
    };
    const Case cases[] = {
        {"", nullptr, "/dev/ttyUSB3", "COM1", "/dev/ttyUSB3", S::Remembered},
        {"", "/dev/pts/7", "/dev/ttyUSB3", "COM1", "/dev/pts/7", S::Environment},
        {"/dev/ttyACM0", "/dev/pts/7", "/dev/ttyUSB3", "COM1", "/dev/ttyACM0", S::CommandLine},
        {"", "", "", "COM2", "/dev/ttyS1", S::ComDefault},
        {"", nullptr, "/dev/ttyUSB3", "/dev/ttyS4", "/dev/ttyS4", S::AbsolutePath},
        {"", nullptr, "/dev/ttyUSB3", "LPT1", "", S::None},
    };
    for (const Case& c : cases) {
        platform::SetCommandLinePortDevice(c.commandLine);
        // A null environment removes the variable, since the previous row's value would otherwise
        // still be in force.
        if (c.environment)
            setenv("TESSARO_PORT", c.environment, 1);
        else
            unsetenv("TESSARO_PORT");
        platform::SetRememberedPortDevice(c.remembered);
        const platform::PortDevice device = platform::ResolvePortName(c.name);
        EXPECT_EQ(device.path, c.path) << c.name << " " << c.remembered;
        EXPECT_EQ(device.source, c.source) << c.name << " " << c.remembered;
    }
    platform::SetCommandLinePortDevice("");
    platform::SetRememberedPortDevice("");
    unsetenv("TESSARO_PORT");
}

} // namespace
