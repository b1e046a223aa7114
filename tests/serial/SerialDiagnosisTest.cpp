// What the operator is told when the machine's line cannot serve: each case
// with a device made for it, and the UART rate arithmetic as a table.
#include "SerialTestSupport.h"
#include "platform/serial/SerialDevice.h"
#include "platform/serial/SerialDiagnosis.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

using serialtest::PtyPair;

using serialtest::MACHINE_LINE;

// A forked child carries this program's name.
std::string OwnProgramName() {
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

TEST(UartRate, DivisorActualRateAndErrorFromBaudBase) {
    struct Case {
        uint32_t baudBase;
        uint32_t divisor;
        uint32_t actual;
        double offPercent;
        bool warned;
    };
    const Case cases[] = {
        {115200, 2, 57600, 25.0, true},      // 1.8432 MHz clock: 1.5 rounds up
        {921600, 12, 76800, 0.0, false},     // 14.7456 MHz clock: exact
        {1500000, 20, 75000, 2.34375, true}, // 24 MHz clock: just too far
        {3000000, 39, 76923, 0.16015625, false},
        {230400, 3, 76800, 0.0, false},
        {76800, 1, 76800, 0.0, false},
        {50000, 1, 50000, 34.895833, true}, // slower than asked: divisor 1
    };
    for (const Case& c : cases) {
        const platform::UartRate rate = platform::UartRateFor(c.baudBase, 76800);
        EXPECT_EQ(rate.divisor, c.divisor) << c.baudBase;
        EXPECT_EQ(rate.actual, c.actual) << c.baudBase;
        EXPECT_NEAR(rate.offPercent, c.offPercent, 0.001) << c.baudBase;
        EXPECT_EQ(platform::DescribeRateMismatch("/dev/ttyS0", 76800, c.baudBase).has_value(),
                  c.warned)
            << c.baudBase;
    }
    EXPECT_EQ(platform::UartRateFor(0, 76800).divisor, 0u);
    EXPECT_FALSE(platform::DescribeRateMismatch("/dev/ttyS0", 76800, 0));
}

TEST(UartRate, WarningNamesTheRateTheLineMakesAndTheRemedy) {
    const auto text = platform::DescribeRateMismatch("/dev/ttyS0", 76800, 115200);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "the machine's line /dev/ttyS0 cannot make 76800 baud: its UART (baud_base "
                     "115200) divides to 57600 baud, 25.0 % off, and the machine would receive "
                     "garbage; use a USB serial adapter that makes 76800 baud exactly (FTDI or "
                     "CP210x) and choose it with \"Machine line...\", --port or TESSARO_PORT");
}

// A pseudo-terminal opens without a warning: it has no UART to judge.
TEST(SerialDiagnosis, PseudoTerminalOpensWithoutWarning) {
    PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    platform::SerialDevice device;
    std::string error;
    ASSERT_TRUE(device.open(pty.slavePath, MACHINE_LINE, error)) << error;
    EXPECT_TRUE(device.lineWarning().empty()) << device.lineWarning();
}

TEST(SerialDiagnosis, MissingDeviceIsNamedWithTheWaysToChooseAnother) {
    platform::SerialDevice device;
    std::string error;
    ASSERT_FALSE(device.open("/nonexistent/ttyUSB9", MACHINE_LINE, error));
    EXPECT_EQ(error, "the machine's line /nonexistent/ttyUSB9 does not exist: choose the "
                     "machine's line with \"Machine line...\", --port DEVICE or "
                     "TESSARO_PORT=DEVICE (USB serial adapters are usually /dev/ttyUSB0 or "
                     "/dev/ttyACM0)");
    EXPECT_FALSE(device.isOpen());
}

// Another program holds the line exclusively: even root, whom the kernel
// would let in, is refused, the holder is named, and it keeps its exclusive
// use.
TEST(SerialDiagnosis, LineHeldExclusivelyByAnotherProgramNamesItAndLeavesItAlone) {
    PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // A user of the line, not the program on its other side.
        ::close(pty.master);
        const int fd = ::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY);
        const char ok = (fd >= 0 && ::ioctl(fd, TIOCEXCL) == 0) ? 'y' : 'n';
        const ssize_t ignored = ::write(ready[1], &ok, 1);
        (void)ignored;
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, 'y');

    platform::SerialDevice device;
    std::string error;
    EXPECT_FALSE(device.open(pty.slavePath, MACHINE_LINE, error));
    EXPECT_EQ(error, "the machine's line " + pty.slavePath +
                         " is held by another program for its exclusive use (" + OwnProgramName() +
                         " PID " + std::to_string(holder) +
                         "): close that program, or choose the machine's line with \"Machine "
                         "line...\", --port DEVICE or TESSARO_PORT=DEVICE (USB serial adapters "
                         "are usually /dev/ttyUSB0 or /dev/ttyACM0)");

    // The refused open took nothing away: a third open is refused as well.
    EXPECT_FALSE(device.open(pty.slavePath, MACHINE_LINE, error));
    ::kill(holder, SIGTERM);
    ::waitpid(holder, nullptr, 0);
}

// A device the user may not open: the message names the device's group. The
// tests run as root, whom no mode stops, so the open is made by a child that
// has become "nobody".
TEST(SerialDiagnosis, PermissionDeniedNamesTheDevicesGroupAndHowToJoinIt) {
    PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    ASSERT_EQ(::chmod(pty.slavePath.c_str(), 0), 0);
    struct stat st {};
    ASSERT_EQ(::stat(pty.slavePath.c_str(), &st), 0);
    const struct group* owner = ::getgrgid(st.st_gid);
    const std::string group = owner ? owner->gr_name : std::to_string(st.st_gid);
    const struct passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        GTEST_SKIP() << "no user \"nobody\" to open the device as";

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::getuid() != nobody->pw_uid &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
             ::setuid(nobody->pw_uid) != 0))
            ::_exit(77);
        platform::SerialDevice device;
        std::string error;
        const bool opened = device.open(pty.slavePath, MACHINE_LINE, error);
        const ssize_t ignored = ::write(pipeFds[1], error.data(), error.size());
        (void)ignored;
        ::_exit(opened ? 1 : 0);
    }
    ::close(pipeFds[1]);
    std::string error;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        error.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "cannot drop privileges to \"nobody\" for the permission case";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child opened a device of mode 000";
    EXPECT_EQ(error, "no permission to use the machine's line " + pty.slavePath +
                         ": the user must be in the group " + group +
                         " that owns it; add it with \"sudo usermod -aG " + group +
                         " $USER\" and log in again (the device's mode 0000 does not let that "
                         "group read and write it either)");
}

} // namespace
