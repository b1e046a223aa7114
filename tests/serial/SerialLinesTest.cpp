// The list the operator chooses the machine's line from, read from a device
// tree and a sysfs tree made for the test.
#include "platform/serial/SerialLines.h"

#include "SerialTestSupport.h"
#include "platform/serial/SerialDiagnosis.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Every path handed to the lister through `roots` lies under one temporary directory, so no result
// depends on the ports of the computer running the tests. Devices here are plain files, so a
// listing can be told from names, links and sysfs texts alone.
class SerialLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        roots.dev = m_root.File("dev");
        roots.sys = m_root.File("sys");
        // This makes dev itself as well, which Device needs because a stream creates no folders.
        // The sys root is left unmade until Write or UsbTty puts something in it.
        fs::create_directories(roots.dev / "serial" / "by-id");
    }
    void Device(const std::string& name) { std::ofstream(roots.dev / name); }
    // The folders come first, or the stream would fail to open without a word. The text ends in a
    // newline as sysfs attributes do, so the expected descriptions match only if the reader drops
    // it.
    void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text << "\n";
    }
    fs::path TtyClass(const std::string& name) { return roots.sys / "class" / "tty" / name; }
    // A USB device folder with its strings, and the tty's link into it.
    void UsbTty(const std::string& name, const std::string& usbDevice,
                const std::string& manufacturer, const std::string& product,
                const std::string& serial, bool portFolder) {
        // The strings lie in the USB device's folder, while the tty's link ends deeper. For
        // ttyUSB1 on 1-2 it ends at 1-2/1-2:1.0/ttyUSB1, two levels below the strings; for ttyACM0
        // on 1-3, without a port folder, at 1-3/1-3:1.0, one level below.
        const fs::path device = roots.sys / "devices" / "pci0000:00" / "usb1" / usbDevice;
        fs::path ttyDevice = device / (usbDevice + ":1.0");
        if (portFolder)
            ttyDevice /= name;
        fs::create_directories(ttyDevice);
        Write(device / "manufacturer", manufacturer);
        Write(device / "product", product);
        // An empty serial leaves the attribute file out altogether, as with an adapter that
        // reports none.
        if (!serial.empty())
            Write(device / "serial", serial);
        fs::create_directories(TtyClass(name));
        fs::create_directory_symlink(ttyDevice, TtyClass(name) / "device");
    }

    platform::SerialLineRoots roots;

private:
    TempDir m_root;
};

// Eleven device names give six lines. ttyUSB1 appears once, under its by-id link; ttyS1 drops out
// for its type 0; ttyUSBx, ttyS, tty0 and console are not taken as serial lines. ttyS10 must
// follow ttyS2, which sorting the names as plain text would reverse.
TEST_F(SerialLinesTest, ByIdLinksUsbAdaptersAndRealUartsInThatOrder) {
    for (const char* name : {"ttyS0", "ttyS1", "ttyS2", "ttyS10", "ttyUSB0", "ttyUSB1", "ttyACM0",
                             "ttyUSBx", "ttyS", "tty0", "console"})
        Device(name);
    // A relative target is resolved from the folder that holds the link, so two steps up from
    // serial/by-id reach the device in dev.
    fs::create_symlink("../../ttyUSB1",
                       roots.dev / "serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    // An adapter that was pulled out leaves no device behind its link.
    fs::create_symlink("../../ttyUSB9", roots.dev / "serial/by-id/usb-Gone_Adapter-if00-port0");
    UsbTty("ttyUSB1", "1-2", "FTDI", "FT232R USB UART", "A50285BI", true);
    UsbTty("ttyACM0", "1-3", "Arduino", "Uno", "", false);
    Write(TtyClass("ttyS0") / "type", "4");
    // A 16550 divides its clock by 16 and then by a whole number. 1843200 / 16 = 115200, and
    // 115200 / 76800 = 1.5, so ttyS0 must carry a warning. The 14745600 of ttyS2 gives 921600 /
    // 76800 = 12 exactly, so it must not. ttyS10 has no uartclk, and an unknown clock must not
    // warn either.
    Write(TtyClass("ttyS0") / "uartclk", "1843200");
    Write(TtyClass("ttyS1") / "type", "0");
    Write(TtyClass("ttyS2") / "type", "4");
    Write(TtyClass("ttyS2") / "uartclk", "14745600");
    Write(TtyClass("ttyS10") / "type", "1");

    const auto lines = platform::ListSerialLines(76800, roots);
    struct Expected {
        std::string path;
        std::string kernelName;
        platform::SerialLineKind kind;
        std::string description;
        bool warned;
    };
    using K = platform::SerialLineKind;
    const Expected expected[] = {
        {"serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB1", K::UsbById,
         "FTDI FT232R USB UART, serial A50285BI", false},
        {"ttyUSB0", "ttyUSB0", K::UsbSerial, "USB serial adapter", false},
        {"ttyACM0", "ttyACM0", K::UsbModem, "Arduino Uno", false},
        {"ttyS0", "ttyS0", K::Uart, "built-in serial port, UART 16550A", true},
        {"ttyS2", "ttyS2", K::Uart, "built-in serial port, UART 16550A", false},
        {"ttyS10", "ttyS10", K::Uart, "built-in serial port, UART 8250", false},
    };
    // This has to stop the test on a mismatch, because the loop indexes `expected` by the line's
    // number and the checks after it read lines[3].
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].path, (roots.dev / expected[i].path).string()) << i;
        EXPECT_EQ(lines[i].kernelName, expected[i].kernelName) << i;
        EXPECT_EQ(lines[i].kind, expected[i].kind) << i;
        EXPECT_EQ(lines[i].description, expected[i].description) << i;
        // Only the presence of a warning is compared here; its wording is checked for ttyS0 after
        // the loop.
        EXPECT_EQ(!lines[i].warning.empty(), expected[i].warned) << i << " " << lines[i].warning;
    }
    EXPECT_EQ(lines[0].label(), "ttyUSB1: FTDI FT232R USB UART, serial A50285BI (by-id)");
    EXPECT_NE(lines[3].warning.find("cannot make 76800 baud"), std::string::npos);
    EXPECT_EQ(lines[3].label(),
              "ttyS0: built-in serial port, UART 16550A - cannot make the machine's rate");
}

// Without sysfs strings the by-id name itself says what the adapter is.
TEST_F(SerialLinesTest, ByIdNameDescribesAnAdapterWithoutSysfsStrings) {
    Device("ttyUSB0");
    // No sysfs entry is made for ttyUSB0. The description must come from the link name with "usb-"
    // and "-if00-port0" cut off and underscores turned into spaces; the trailing 0001 stays in it
    // and is not set apart as a serial number.
    fs::create_symlink("../../ttyUSB0",
                       roots.dev /
                           "serial/by-id/usb-Silicon_Labs_CP2102_USB_to_UART_0001-if00-port0");
    const auto lines = platform::ListSerialLines(76800, roots);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].description, "Silicon Labs CP2102 USB to UART 0001");
    EXPECT_EQ(lines[0].kernelName, "ttyUSB0");
}

TEST_F(SerialLinesTest, EmptyOrMissingTreesListNothing) {
    // At this point by-id exists but is empty, and the sys root does not exist. The second call
    // has neither root, and must also return an empty list instead of throwing.
    EXPECT_TRUE(platform::ListSerialLines(76800, roots).empty());
    platform::SerialLineRoots missing{roots.dev / "none", roots.sys / "none"};
    EXPECT_TRUE(platform::ListSerialLines(76800, missing).empty());
}

// What the list tells about a pick before it is opened (an open could reset
// the device behind it): a pseudo-terminal is fine to try, a file is no
// line, a missing device is named as such.
TEST_F(SerialLinesTest, PickedLinesAreCheckedWithoutOpeningThem) {
    // The pair must outlive the check on its path, since closing the master takes the slave device
    // away.
    serialtest::PtyPair pty;
    ASSERT_FALSE(pty.slavePath.empty());
    EXPECT_EQ(platform::CheckLineBeforeOpening(pty.slavePath), "");
    Device("ttyUSB0");
    const std::string file = (roots.dev / "ttyUSB0").string();
    EXPECT_EQ(platform::CheckLineBeforeOpening(file), platform::DescribeNotATerminal(file));
    // The appended 9 makes a name that was never created. The expected text comes from the
    // function that words a failed open, so both reports must agree for ENOENT.
    EXPECT_EQ(platform::CheckLineBeforeOpening(file + "9"),
              platform::DescribeOpenFailure(file + "9", ENOENT));
}

} // namespace
