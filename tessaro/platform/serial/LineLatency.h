// How long the line's adapter holds received bytes before passing them on.
// On open the driver is asked for low latency (TIOCSSERIAL with
// ASYNC_LOW_LATENCY, which FTDI adapters answer with a 1 ms timer) and the
// adapter's latency timer is read from sysfs, and lowered to 1 ms where this
// program may write it. The kernel is reached through LineLatencyKernel so
// that tests can stand a fake sysfs tree and fake requests in its place.
#pragma once

#include <string>

struct serial_struct;

namespace platform {

// What the open did about the line's latency and what it found.
struct LineLatency {
    // The driver has the serial requests (TIOCGSERIAL answered); false on a
    // pseudo-terminal, where nothing is touched.
    bool serialRequests = false;
    // The driver took the low-latency flag.
    bool lowLatency = false;
    std::string ttyName; // "ttyUSB0"
    std::string driver;  // the adapter's driver ("ftdi_sio"); empty: none known
    // The adapter's latency_timer file and its value in ms after the open;
    // 0 when the adapter has none.
    std::string timerPath;
    int timerMs = 0;
    // The open wrote 1 ms into the timer itself.
    bool timerLowered = false;
};

// The kernel's side of the line's latency.
class LineLatencyKernel {
public:
    virtual ~LineLatencyKernel() = default;
    // Where sysfs is mounted: "/sys".
    virtual std::string sysfsRoot() const;
    // TIOCGSERIAL and TIOCSSERIAL on the open line: 0, or the errno.
    virtual int getSerial(int fd, serial_struct& serial) const;
    virtual int setSerial(int fd, const serial_struct& serial) const;
    // Writes `ms` into the latency_timer file at `path`; false when this
    // process may not.
    virtual bool writeTimer(const std::string& path, int ms) const;
};

// The kernel SerialDevice::open uses: the real one unless a test set another.
const LineLatencyKernel& CurrentLineLatencyKernel();
// Puts `kernel` in place of the real one; nullptr puts the real one back.
// The caller keeps `kernel` alive while it is in place.
void SetLineLatencyKernel(const LineLatencyKernel* kernel);

// The kernel's name of the tty at `devicePath`: the last part of the path it
// resolves to ("/dev/serial/by-id/usb-...-port0" -> "ttyUSB0").
std::string TtyNameOf(const std::string& devicePath);

// Asks the driver of the open line `fd` (the tty `ttyName`) for low latency
// and reads its adapter's latency timer, writing 1 ms into it where it is
// longer and the file may be written.
LineLatency TuneLineLatency(int fd, const std::string& ttyName, const LineLatencyKernel& kernel);

} // namespace platform
