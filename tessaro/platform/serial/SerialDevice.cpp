// Only this file sees the kernel's termios2 structure: <asm/termbits.h> and
// the C library's <termios.h> define the same names and cannot meet.
#include "platform/serial/SerialDevice.h"

#include "platform/serial/LineRelease.h"
#include "platform/serial/SerialDiagnosis.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

namespace {

// How long a write may wait for room in a full output buffer before the rest
// is given up. A draining line frees a byte's room every 143 us at 76800
// baud; a second without any means the line is stuck (flow control held).
constexpr int WRITE_STALL_LIMIT_MS = 1000;

std::string SystemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// The exclusive flag belongs to the terminal, not to the descriptor: a
// pseudo-terminal keeps it after its slave is closed while the master stays
// open, and anyone but root is then refused the next open (the port reset
// is close, pause, open). So it is handed back before every close.
void CloseExclusive(int fd) {
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

bool DataBitsFlag(uint8_t dataBits, tcflag_t& flag) {
    switch (dataBits) {
    case 5:
        flag = CS5;
        return true;
    case 6:
        flag = CS6;
        return true;
    case 7:
        flag = CS7;
        return true;
    case 8:
        flag = CS8;
        return true;
    default:
        return false;
    }
}

// Raw mode as cfmakeraw sets it, plus software flow control off: the
// machine's reply bytes 19 and 17 are XOFF and XON. Hardware flow control
// and the modem-line flags stay as the device had them.
void MakeRaw(struct termios2& tio) {
    tio.c_iflag &=
        ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag |= CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
}

bool ApplyLineSettings(struct termios2& tio, const SerialLineSettings& settings) {
    tcflag_t size = 0;
    if (!DataBitsFlag(settings.dataBits, size) || settings.baudRate == 0) {
        return false;
    }
    tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    tio.c_cflag |= size;
    // One and a half stop bits exist only with 5 data bits; Linux has no
    // separate coding for them and uses CSTOPB.
    if (settings.stopBits == StopBits::OneAndHalf || settings.stopBits == StopBits::Two) {
        tio.c_cflag |= CSTOPB;
    } else if (settings.stopBits != StopBits::One) {
        return false;
    }
    switch (settings.parity) {
    case Parity::None:
        break;
    case Parity::Odd:
        tio.c_cflag |= PARENB | PARODD;
        break;
    case Parity::Even:
        tio.c_cflag |= PARENB;
        break;
    case Parity::Mark:
        tio.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case Parity::Space:
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        return false;
    }
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = settings.baudRate;
    tio.c_ospeed = settings.baudRate;
    return true;
}

} // namespace

SerialDevice::~SerialDevice() {
    close();
}

bool SerialDevice::open(const std::string& devicePath, const SerialLineSettings& settings,
                        std::string& error) {
    close();
    m_lineWarning.clear();
    m_latency = {};
    if (devicePath.empty()) {
        error = "no serial device for this port name";
        return false;
    }
    int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = DescribeOpenFailure(devicePath, errno);
        return false;
    }
    struct termios2 tio {};
    if (::ioctl(fd, TCGETS2, &tio) != 0) {
        error = errno == ENOTTY ? DescribeNotATerminal(devicePath)
                                : SystemError("cannot read the line settings of", devicePath);
        ::close(fd);
        return false;
    }
    // Root is let past another program's exclusive use; it must not take a
    // line that program holds. The flag is the other program's: left alone.
    int heldElsewhere = 0;
    if (::ioctl(fd, TIOCGEXCL, &heldElsewhere) == 0 && heldElsewhere != 0) {
        error = DescribeHeldDevice(devicePath);
        ::close(fd);
        return false;
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        error = SystemError("cannot take exclusive use of", devicePath);
        ::close(fd);
        return false;
    }
    MakeRaw(tio);
    if (!ApplyLineSettings(tio, settings)) {
        error = "unsupported line settings for " + devicePath;
        CloseExclusive(fd);
        return false;
    }
    if (::ioctl(fd, TCSETS2, &tio) != 0) {
        error = SystemError("cannot set the line settings of", devicePath);
        CloseExclusive(fd);
        return false;
    }
    ::ioctl(fd, TCFLSH, TCIOFLUSH);
    if (auto warning = CheckLineRate(fd, devicePath, settings.baudRate))
        m_lineWarning = *warning;
    m_latency = TuneLineLatency(fd, TtyNameOf(devicePath), CurrentLineLatencyKernel());
    int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        error = SystemError("cannot create the wake-up event for", devicePath);
        CloseExclusive(fd);
        return false;
    }
    m_fd = fd;
    m_wakeFd = wakeFd;
    TrackExclusiveLine(fd);
    return true;
}

void SerialDevice::close() {
    if (m_fd >= 0) {
        ForgetExclusiveLine(m_fd);
        ::ioctl(m_fd, TCFLSH, TCIOFLUSH);
        CloseExclusive(m_fd);
        m_fd = -1;
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
}

size_t SerialDevice::write(const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (m_fd >= 0 && done < count) {
        m_writeCalls.fetch_add(1, std::memory_order_relaxed);
        ssize_t n = ::write(m_fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            break;
        }
        struct pollfd p {
            m_fd, POLLOUT, 0
        };
        int ready = ::poll(&p, 1, WRITE_STALL_LIMIT_MS);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            break;
        }
    }
    return done;
}

SerialDevice::ReadResult SerialDevice::read(uint8_t* buffer, size_t capacity, size_t& got) {
    got = 0;
    if (m_fd < 0) {
        return ReadResult::HungUp;
    }
    for (;;) {
        ssize_t n = ::read(m_fd, buffer, capacity);
        if (n > 0) {
            got = static_cast<size_t>(n);
            return ReadResult::Data;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return ReadResult::Empty;
        }
        // End of file or a device error (EIO once a pseudo-terminal's far
        // end has gone): the line is down.
        return ReadResult::HungUp;
    }
}

SerialDevice::WaitResult SerialDevice::waitReadable() {
    if (m_fd < 0 || m_wakeFd < 0) {
        return WaitResult::HungUp;
    }
    struct pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    for (;;) {
        int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready < 0) {
            return WaitResult::HungUp;
        }
        break;
    }
    if (fds[1].revents & POLLIN) {
        return WaitResult::Woken;
    }
    // Bytes that arrived before a hang-up are still delivered; the caller
    // sees the hang-up on the read that finds the device empty.
    if (fds[0].revents & POLLIN) {
        return WaitResult::Readable;
    }
    return WaitResult::HungUp;
}

// An eventfd write fails only when the counter would overflow and a read
// only when it is zero; in both cases a wake-up is already pending or none
// was, so the results need no handling.
void SerialDevice::wake() {
    if (m_wakeFd >= 0) {
        uint64_t one = 1;
        ssize_t n = ::write(m_wakeFd, &one, sizeof one);
        (void)n;
    }
}

void SerialDevice::clearWake() {
    if (m_wakeFd >= 0) {
        uint64_t value = 0;
        ssize_t n = ::read(m_wakeFd, &value, sizeof value);
        (void)n;
    }
}

} // namespace platform
