// What the open does about a USB adapter's latency and what it tells the
// operator, over a sysfs tree made for each test and the serial requests
// answered by a fake driver; and a pseudo-terminal, which is left alone.
#include "platform/serial/LineLatency.h"

#include "SerialTestSupport.h"
#include "platform/serial/SerialDevice.h"
#include "platform/serial/SerialDiagnosis.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <linux/serial.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using serialtest::MACHINE_LINE;

// A driver's answers to TIOCGSERIAL and TIOCSSERIAL, with the requests it got.
class FakeDriver : public platform::LineLatencyKernel {
public:
    explicit FakeDriver(std::string root) : m_root(std::move(root)) {}
    std::string sysfsRoot() const override { return m_root; }
    int getSerial(int, serial_struct& serial) const override {
        if (getError != 0)
            return getError;
        serial = held;
        return 0;
    }
    int setSerial(int, const serial_struct& serial) const override {
        sets.push_back(serial);
        return setError;
    }

    serial_struct held{};
    int getError = 0; // ENOTTY: a line without the requests
    int setError = 0;
    mutable std::vector<serial_struct> sets;

private:
    std::string m_root;
};

class LineLatencyTest : public ::testing::Test {
private:
    TempDir m_root;
    std::string m_sys = m_root.File("sys");

protected:
    void SetUp() override {
        driver.held.type = PORT_16550A;
        driver.held.flags = ASYNC_SKIP_TEST;
        driver.held.baud_base = 3000000;
    }

    // /sys/class/tty/<name>/device as a USB adapter's interface with its
    // driver's link and, for a timer > 0, its latency_timer file.
    fs::path Adapter(const std::string& name, const std::string& driverName, int timer) {
        const fs::path device = fs::path(m_sys) / "devices/pci0000:00/usb1/1-2/1-2:1.0" / name;
        const fs::path drivers = fs::path(m_sys) / "bus/usb-serial/drivers" / driverName;
        fs::create_directories(device);
        fs::create_directories(drivers);
        fs::create_directory_symlink(drivers, device / "driver");
        const fs::path tty = fs::path(m_sys) / "class/tty" / name;
        fs::create_directories(tty);
        fs::create_directory_symlink(device, tty / "device");
        if (timer > 0)
            std::ofstream(device / "latency_timer") << timer << "\n";
        return tty / "device/latency_timer";
    }

    static std::string Contents(const fs::path& file) {
        std::ifstream in(file);
        std::string text;
        std::getline(in, text);
        return text;
    }

    std::string SysPath() const { return m_sys; }
    std::string TopPath() const { return m_root.Path(); }

    FakeDriver driver{m_sys};
};

// The timer as a user who may not write it sees it: the tests run as root,
// whom no file mode stops, so the tuning is made by a child that became
// "nobody". The child reports the timer it was left with and the text.
struct UnprivilegedResult {
    bool ran = false;
    int timerMs = 0;
    bool lowered = false;
    std::string text;
};
UnprivilegedResult TuneAsNobody(const FakeDriver& driver, const std::string& ttyName,
                                const std::string& top) {
    UnprivilegedResult result;
    const struct passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        return result;
    // Let "nobody" into the test's folder (it reads, but may not write the
    // timer).
    ::chmod(top.c_str(), 0755);
    for (const auto& entry : fs::recursive_directory_iterator(top))
        if (!entry.is_symlink())
            ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::getuid() != nobody->pw_uid &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
             ::setuid(nobody->pw_uid) != 0))
            ::_exit(77);
        if (::access(driver.sysfsRoot().c_str(), R_OK | X_OK) != 0)
            ::_exit(77);
        const platform::LineLatency latency = platform::TuneLineLatency(-1, ttyName, driver);
        const std::string line =
            std::to_string(latency.timerMs) + " " + (latency.timerLowered ? "1 " : "0 ") +
            platform::DescribeAdapterLatency("/dev/" + ttyName, latency).value_or("");
        const ssize_t ignored = ::write(pipeFds[1], line.data(), line.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buffer[1024];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return result;
    const size_t first = out.find(' ');
    const size_t second = out.find(' ', first + 1);
    result.ran = first != std::string::npos && second != std::string::npos;
    if (result.ran) {
        result.timerMs = std::stoi(out.substr(0, first));
        result.lowered = out.substr(first + 1, second - first - 1) == "1";
        result.text = out.substr(second + 1);
    }
    return result;
}

TEST_F(LineLatencyTest, LowLatencyIsAskedWithTheDriversOtherFlagsKept) {
    Adapter("ttyUSB0", "ftdi_sio", 1);
    const platform::LineLatency latency = platform::TuneLineLatency(-1, "ttyUSB0", driver);
    ASSERT_EQ(driver.sets.size(), 1u);
    EXPECT_EQ(driver.sets[0].flags, ASYNC_SKIP_TEST | ASYNC_LOW_LATENCY);
    EXPECT_EQ(driver.sets[0].baud_base, 3000000);
    EXPECT_EQ(driver.sets[0].type, PORT_16550A);
    EXPECT_TRUE(latency.serialRequests);
    EXPECT_TRUE(latency.lowLatency);
    EXPECT_EQ(latency.driver, "ftdi_sio");

    // A line that has the flag already is not asked again; one that refuses
    // it is still measured.
    driver.sets.clear();
    driver.held.flags |= ASYNC_LOW_LATENCY;
    EXPECT_TRUE(platform::TuneLineLatency(-1, "ttyUSB0", driver).lowLatency);
    EXPECT_TRUE(driver.sets.empty());
    driver.held.flags = 0;
    driver.setError = EPERM;
    const platform::LineLatency refused = platform::TuneLineLatency(-1, "ttyUSB0", driver);
    EXPECT_FALSE(refused.lowLatency);
    EXPECT_EQ(refused.timerMs, 1);
}

// What is done to the timer and what is said, per adapter, for a user who
// may write the timer (the tests run as root).
TEST_F(LineLatencyTest, WritableTimerIsLoweredToOneMillisecondAndNothingIsSaid) {
    struct Case {
        const char* tty;
        const char* driverName;
        int timer;
        int after;    // the timer the adapter is left with
        bool lowered; // this program wrote it
        bool hasTimer;
    };
    const Case cases[] = {
        {"ttyUSB0", "ftdi_sio", 16, 1, true, true},
        {"ttyUSB1", "ftdi_sio", 1, 1, false, true},
        {"ttyUSB2", "ftdi_sio", 255, 1, true, true},
        {"ttyUSB3", "cp210x", 0, 0, false, false}, // not an FTDI: no timer to read
    };
    for (const Case& c : cases) {
        const fs::path timer = Adapter(c.tty, c.driverName, c.timer);
        const platform::LineLatency latency = platform::TuneLineLatency(-1, c.tty, driver);
        EXPECT_EQ(latency.driver, c.driverName) << c.tty;
        EXPECT_EQ(latency.timerMs, c.after) << c.tty;
        EXPECT_EQ(latency.timerLowered, c.lowered) << c.tty;
        EXPECT_EQ(latency.timerPath.empty(), !c.hasTimer) << c.tty;
        if (c.hasTimer) {
            EXPECT_EQ(Contents(timer), "1") << c.tty;
        }
        EXPECT_FALSE(platform::DescribeAdapterLatency(std::string("/dev/") + c.tty, latency))
            << c.tty;
    }
}

TEST_F(LineLatencyTest, TimerThatCannotBeLoweredIsToldWithItsCostAndTheMend) {
    const fs::path ftdiTimer = Adapter("ttyUSB0", "ftdi_sio", 16);
    Adapter("ttyUSB1", "pl2303", 8);
    const UnprivilegedResult ftdi = TuneAsNobody(driver, "ttyUSB0", TopPath());
    if (!ftdi.ran)
        GTEST_SKIP() << "cannot tune the line as \"nobody\"";
    EXPECT_EQ(ftdi.timerMs, 16);
    EXPECT_FALSE(ftdi.lowered);
    EXPECT_EQ(Contents(ftdiTimer), "16");
    const std::string path = SysPath() + "/class/tty/ttyUSB0/device/latency_timer";
    EXPECT_EQ(ftdi.text,
              "the machine's line /dev/ttyUSB0 is a USB serial adapter (ftdi_sio) whose latency "
              "timer stands at 16 ms, which this program cannot lower, and this adapter holds "
              "each reply of the machine up to 16 ms: a run of 20,000 sequins takes up to 5 min "
              "20 s longer. To mend it, put tessaro's udev rule in place (the tessaro package "
              "installs it as /usr/lib/udev/rules.d/60-tessaro-ftdi-latency.rules; it sets FTDI "
              "adapters to 1 ms when they are plugged in) and plug the adapter in again, or set "
              "the timer now as root: echo 1 | sudo tee " +
                  path);

    // Another driver's timer: no udev rule of ours covers it.
    const UnprivilegedResult other = TuneAsNobody(driver, "ttyUSB1", TopPath());
    ASSERT_TRUE(other.ran);
    EXPECT_EQ(other.timerMs, 8);
    EXPECT_EQ(other.text, "the machine's line /dev/ttyUSB1 is a USB serial adapter (pl2303) whose "
                          "latency timer stands at 8 ms, which this program cannot lower, and "
                          "this adapter holds each reply of the machine up to 8 ms: a run of "
                          "20,000 sequins takes up to 2 min 40 s longer. To mend it, set the "
                          "timer as root each time the adapter is plugged in: echo 1 | sudo tee " +
                              SysPath() + "/class/tty/ttyUSB1/device/latency_timer");
}

// N sequins, each answered by one reply held up to the timer: N x timer.
TEST(AdapterLatencyCost, RunOfTheDesignsSequinsCostsEachReplysHold) {
    platform::LineLatency latency;
    latency.timerPath = "/sys/class/tty/ttyUSB0/device/latency_timer";
    latency.driver = "ftdi_sio";
    struct Case {
        int timer;
        int64_t sequins;
        const char* cost;
    };
    const Case cases[] = {
        {16, 20000, "a run of 20,000 sequins takes up to 5 min 20 s longer"},
        {16, 1234, "a run of 1,234 sequins takes up to 19.7 s longer"},
        {16, 50, "a run of 50 sequins takes up to 800 ms longer"},
        {2, 1000000, "a run of 1,000,000 sequins takes up to 33 min 20 s longer"},
        {255, 1000000, "a run of 1,000,000 sequins takes up to 70 h 50 min longer"},
    };
    for (const Case& c : cases) {
        latency.timerMs = c.timer;
        const auto text = platform::DescribeAdapterLatency("/dev/ttyUSB0", latency, c.sequins);
        ASSERT_TRUE(text);
        EXPECT_NE(text->find(c.cost), std::string::npos) << *text;
        EXPECT_NE(text->find("holds each reply of the machine up to " + std::to_string(c.timer) +
                             " ms: "),
                  std::string::npos)
            << *text;
    }
    latency.timerMs = 1;
    EXPECT_FALSE(platform::DescribeAdapterLatency("/dev/ttyUSB0", latency));
}

// A pseudo-terminal has no serial requests: even with a timer in the tree
// under its name, nothing is asked, nothing written, nothing said.
TEST_F(LineLatencyTest, PseudoTerminalIsLeftAloneAndNothingIsSaid) {
    serialtest::PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    const std::string name = platform::TtyNameOf(pty.slavePath);
    EXPECT_EQ(pty.slavePath, "/dev/pts/" + name);

    // The real kernel refuses TIOCGSERIAL on it.
    platform::SerialDevice device;
    std::string error;
    ASSERT_TRUE(device.open(pty.slavePath, MACHINE_LINE, error)) << error;
    EXPECT_FALSE(device.lineLatency().serialRequests);
    EXPECT_FALSE(platform::DescribeAdapterLatency(pty.slavePath, device.lineLatency()));
    device.close();

    const fs::path timer = Adapter(name, "ftdi_sio", 16);
    driver.getError = ENOTTY;
    platform::SetLineLatencyKernel(&driver);
    const bool opened = device.open(pty.slavePath, MACHINE_LINE, error);
    platform::SetLineLatencyKernel(nullptr);
    ASSERT_TRUE(opened) << error;
    EXPECT_TRUE(driver.sets.empty());
    EXPECT_EQ(Contents(timer), "16");
    EXPECT_EQ(device.lineLatency().timerMs, 0);
    EXPECT_FALSE(platform::DescribeAdapterLatency(pty.slavePath, device.lineLatency()));
    EXPECT_TRUE(device.lineWarning().empty());
}

// The open itself goes through the kernel in place: a line whose driver has
// the requests is asked for low latency and its timer lowered.
TEST_F(LineLatencyTest, OpenTunesTheLineThroughTheKernelInPlace) {
    serialtest::PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    const fs::path timer = Adapter(platform::TtyNameOf(pty.slavePath), "ftdi_sio", 16);
    platform::SetLineLatencyKernel(&driver);
    platform::SerialDevice device;
    std::string error;
    const bool opened = device.open(pty.slavePath, MACHINE_LINE, error);
    platform::SetLineLatencyKernel(nullptr);
    ASSERT_TRUE(opened) << error;
    ASSERT_EQ(driver.sets.size(), 1u);
    EXPECT_NE(driver.sets[0].flags & ASYNC_LOW_LATENCY, 0);
    EXPECT_EQ(Contents(timer), "1");
    EXPECT_TRUE(device.lineLatency().timerLowered);
}

TEST(LineLatencyNames, TtyNameIsTheResolvedDevicesLastPart) {
    TempDir root;
    const fs::path dev = root.File("dev");
    fs::create_directories(dev / "serial/by-id");
    std::ofstream(dev / "ttyUSB0");
    fs::create_symlink("../../ttyUSB0", dev / "serial/by-id/usb-FTDI_FT232R-if00-port0");
    EXPECT_EQ(platform::TtyNameOf((dev / "serial/by-id/usb-FTDI_FT232R-if00-port0").string()),
              "ttyUSB0");
    EXPECT_EQ(platform::TtyNameOf("/dev/ttyACM7"), "ttyACM7");
}

} // namespace
