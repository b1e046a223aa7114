/*
 * Lowers the receive delay of a serial line in two ways: the driver's low-latency flag, set by
 * ioctl, and the latency timer in sysfs. TuneLineLatency does both through a LineLatencyKernel,
 * whose virtual-style calls can be replaced with SetLineLatencyKernel, and reports what it reached
 * in a LineLatency. Failures are not thrown but show as fields left unset.
 */
#include "platform/serial/LineLatency.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace platform {

namespace {

const LineLatencyKernel REAL_KERNEL;
// Holds a bare pointer, so an installed kernel must outlive its use here.
std::atomic<const LineLatencyKernel*> g_kernel{&REAL_KERNEL};

// The timer in ms, or 0 when the file is missing or holds no number.
int ReadTimer(const std::string& path) {
    std::ifstream file(path);
    int value = 0;
    if (!(file >> value) || value < 0)
        return 0;
    return value;
}

// The last part of the target of the link at `path`: a device's driver.
std::string LinkTargetName(const std::string& path) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return {};
    const std::string text(target, static_cast<size_t>(n));
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // text. A target ending in /drivers/ftdi_sio gives ftdi_sio.
    return text.substr(text.find_last_of('/') + 1);
}

} // namespace

std::string LineLatencyKernel::sysfsRoot() const {
    return "/sys";
}

int LineLatencyKernel::getSerial(int fd, serial_struct& serial) const {
    return ::ioctl(fd, TIOCGSERIAL, &serial) == 0 ? 0 : errno;
}

int LineLatencyKernel::setSerial(int fd, const serial_struct& serial) const {
    return ::ioctl(fd, TIOCSSERIAL, &serial) == 0 ? 0 : errno;
}

bool LineLatencyKernel::writeTimer(const std::string& path, int ms) const {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string text = std::to_string(ms) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close stands first so that the descriptor is released even after a failed write.
    return ::close(fd) == 0 && written;
}

const LineLatencyKernel& CurrentLineLatencyKernel() {
    return *g_kernel.load();
}

void SetLineLatencyKernel(const LineLatencyKernel* kernel) {
    g_kernel = kernel != nullptr ? kernel : &REAL_KERNEL;
}

std::string TtyNameOf(const std::string& devicePath) {
    char resolved[PATH_MAX];
    // Resolving links first matters because sysfs lists the kernel's name: a by-id link to
    // /dev/ttyUSB0 gives ttyUSB0. A path that cannot be resolved is used as given.
    const std::string path =
        ::realpath(devicePath.c_str(), resolved) != nullptr ? resolved : devicePath;
    return path.substr(path.find_last_of('/') + 1);
}

LineLatency TuneLineLatency(int fd, const std::string& ttyName, const LineLatencyKernel& kernel) {
    LineLatency latency;
    latency.ttyName = ttyName;
    struct serial_struct serial {};
    // A line that refuses this request is left alone entirely; its timer is not looked at either.
    if (kernel.getSerial(fd, serial) != 0)
        return latency;
    latency.serialRequests = true;
    if ((serial.flags & ASYNC_LOW_LATENCY) != 0) {
        latency.lowLatency = true;
    } else {
        // The flag is added to the settings just read, so the others go back unchanged.
        serial.flags |= ASYNC_LOW_LATENCY;
        latency.lowLatency = kernel.setSerial(fd, serial) == 0;
    }
    const std::string device = kernel.sysfsRoot() + "/class/tty/" + ttyName + "/device";
    latency.driver = LinkTargetName(device + "/driver");
    const std::string timerPath = device + "/latency_timer";
    latency.timerMs = ReadTimer(timerPath);
    if (latency.timerMs == 0)
        return latency;
    latency.timerPath = timerPath;
    // The timer is read back because an accepted write does not prove the value: 16 becomes 1 only
    // if the file then says so. A timer already at 1 is not written and not marked as lowered.
    if (latency.timerMs > 1 && kernel.writeTimer(timerPath, 1)) {
        latency.timerMs = ReadTimer(timerPath);
        latency.timerLowered = latency.timerMs == 1;
    }
    return latency;
}

} // namespace platform
