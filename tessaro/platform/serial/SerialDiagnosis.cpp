/*
 * Builds the operator's messages about a line that cannot be used, is locked, runs at the wrong
 * rate or answers late. The Describe functions word a finding, while the Check functions first
 * gather one from the file system, the holder scan or the driver and then hand it to them. An
 * empty string or nullopt means there is nothing to report. SerialDevice::open uses the failure
 * texts when it gives up, and keeps the rate warning beside a line that did open.
 */
#include "platform/serial/SerialDiagnosis.h"

#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <limits.h>
#include <unistd.h>

namespace platform {

namespace {

// Starts in lower case and has no full stop, because it is set after a colon, a semicolon or an
// "or" in the messages below.
const char* const CHOOSE_ANOTHER =
    "choose the machine's line with \"Machine line...\", --port DEVICE or TESSARO_PORT=DEVICE "
    "(USB serial adapters are usually /dev/ttyUSB0 or /dev/ttyACM0)";

// An empty list gives an empty text, so callers test for holders before they build a sentence
// around it.
std::string HolderList(const std::vector<LineHolder>& holders) {
    std::string text;
    for (const LineHolder& holder : holders) {
        if (!text.empty())
            text += ", ";
        text += holder.name + " PID " + std::to_string(holder.pid);
    }
    return text;
}

// A group id without an entry in the group database is shown as its number, so the message still
// names something.
std::string GroupOf(const struct stat& st) {
    if (const struct group* g = ::getgrgid(st.st_gid))
        return g->gr_name;
    return std::to_string(st.st_gid);
}

// True when the line's device sits on a USB bus (its sysfs node lies below a
// USB device): such adapters make their rates from their own clocks.
bool IsUsbDevice(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    // The major:minor entry is a symbolic link into the device tree; only its resolved path shows
    // the bus the device hangs on.
    const std::string node = "/sys/dev/char/" + std::to_string(major(st.st_rdev)) + ":" +
                             std::to_string(minor(st.st_rdev));
    char resolved[PATH_MAX];
    // Without a resolvable node the line counts as not USB, and CheckLineRate goes on to judge its
    // rate.
    if (::realpath(node.c_str(), resolved) == nullptr)
        return false;
    return std::strstr(resolved, "/usb") != nullptr;
}

} // namespace

// With a base of 115200 and 76800 requested, the divisor is 307200 / 153600 = 2, the real rate
// 57600 and the error 25 %. A zero base or request leaves the divisor at 0, which
// DescribeRateMismatch takes as no answer.
UartRate UartRateFor(uint32_t baudBase, uint32_t requested) {
    UartRate rate;
    if (baudBase == 0 || requested == 0)
        return rate;
    // The nearest divisor, halves rounded up, as the serial core rounds.
    uint64_t divisor = (2ull * baudBase + requested) / (2ull * requested);
    // A request above twice the base rounds to 0: 115200 and 300000 give 530400 / 600000. The
    // divisor 1 stands for the fastest rate there is, and avoids a division by zero below.
    if (divisor == 0)
        divisor = 1;
    rate.divisor = static_cast<uint32_t>(divisor);
    // The whole-number division drops the fraction: 115200 / 7 counts as 16457 baud.
    rate.actual = static_cast<uint32_t>(baudBase / divisor);
    rate.offPercent = std::fabs(static_cast<double>(rate.actual) - requested) * 100.0 / requested;
    return rate;
}

std::string DescribeOpenFailure(const std::string& devicePath, int error) {
    switch (error) {
    case ENOENT:
        return "the machine's line " + devicePath + " does not exist: " + CHOOSE_ANOTHER;
    case ENODEV:
    case ENXIO:
    case EIO:
        return "the machine's line " + devicePath + " has no serial port behind it (" +
               std::strerror(error) + "): " + CHOOSE_ANOTHER;
    case EACCES:
    case EPERM: {
        struct stat st {};
        // Without the node's status there is no group to name, so the text stops at the bare
        // refusal.
        if (::stat(devicePath.c_str(), &st) != 0)
            return "no permission to use the machine's line " + devicePath;
        const std::string group = GroupOf(st);
        std::string text = "no permission to use the machine's line " + devicePath +
                           ": the user must be in the group " + group +
                           " that owns it; add it with \"sudo usermod -aG " + group +
                           " $USER\" and log in again";
        // Both group bits must be set. A mode of 0620 lets the group write but not read, so
        // joining the group would not be enough and the text says so.
        if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) {
            char mode[8];
            // The mask leaves at most four octal digits, which fit the buffer with their
            // terminator.
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            text += std::string(" (the device's mode ") + mode +
                    " does not let that group read and write it either)";
        }
        return text;
    }
    case EBUSY:
        return DescribeHeldDevice(devicePath);
    default:
        return "cannot open the machine's line " + devicePath + ": " + std::strerror(error);
    }
}

std::string DescribeHeldDevice(const std::string& devicePath) {
    return DescribeHeldDevice(devicePath, FindLineHolders(devicePath, ::getpid()));
}

// Works from the scan it is given. Programs that have the line open come first, since closing them
// is the remedy; only without them is the lock described as left behind.
std::string DescribeHeldDevice(const std::string& devicePath, const LineHolderScan& scan) {
    const std::vector<LineHolder> users = scan.users();
    if (!users.empty())
        return "the machine's line " + devicePath +
               " is held by another program for its exclusive use (" + HolderList(users) +
               "): close that program, or " + CHOOSE_ANOTHER;
    // The flag outlives its holder on a pseudo-terminal whose other side is
    // still open: only that side's program (or root) can clear it.
    std::string remedy = "unplug the serial adapter and plug it in again";
    // The remedy goes from the most to the least specific: a named program on the other side, then
    // a pseudo-terminal whose other side was not found, and otherwise replugging the adapter.
    if (const LineHolder* otherSide = scan.otherSide())
        remedy = "end " + otherSide->name + " (PID " + std::to_string(otherSide->pid) +
                 "), which holds the line's other side, and start it again";
    else if (PseudoTerminalIndex(devicePath) >= 0)
        remedy = "end the program on the line's other side and start it again (for the "
                 "emulator: restart tessaro-machine-sim)";
    std::string text = "the machine's line " + devicePath + " is locked for exclusive use, but ";
    // Processes the scan could not look into may still hold the line, so the text claims less and
    // gives a command that shows them.
    if (scan.unreadable > 0)
        text += "no program this user may look at has it open (run \"sudo fuser -v " + devicePath +
                "\" to see another user's): if none has, ";
    else
        text += "no program has it open: ";
    return text + "a program that ended uncleanly (killed) left the lock behind; " + remedy +
           ", or " + CHOOSE_ANOTHER;
}

// The tests run from existence through file type and permission to other users, so the first
// message names the most basic obstacle. The answer holds only for the moment of the call;
// SerialDevice::open makes its own checks again.
std::string CheckLineBeforeOpening(const std::string& devicePath) {
    struct stat st {};
    if (::stat(devicePath.c_str(), &st) != 0)
        return DescribeOpenFailure(devicePath, errno);
    if (!S_ISCHR(st.st_mode))
        return DescribeNotATerminal(devicePath);
    // access sets errno as a refused open would, so the same wording serves both. It judges by the
    // real user id, not the effective one.
    if (::access(devicePath.c_str(), R_OK | W_OK) != 0)
        return DescribeOpenFailure(devicePath, errno);
    const std::vector<LineHolder> users = FindLineHolders(devicePath, ::getpid()).users();
    if (!users.empty())
        return "the machine's line " + devicePath + " is open in another program (" +
               HolderList(users) + "), which may hold it for its exclusive use";
    return {};
}

std::string DescribeNotATerminal(const std::string& devicePath) {
    return "cannot set the line settings of " + devicePath + ": it is not a serial line; " +
           CHOOSE_ANOTHER;
}

std::optional<std::string> DescribeRateMismatch(const std::string& devicePath, uint32_t requested,
                                                uint32_t baudBase) {
    const UartRate rate = UartRateFor(baudBase, requested);
    // An error of exactly 2 % still passes. From a base of 115200, 38400 divides by 3 without
    // error and gives no warning, while 76800 is 25.0 % off and does.
    if (rate.divisor == 0 || rate.offPercent <= UART_RATE_TOLERANCE_PERCENT)
        return std::nullopt;
    char off[32];
    std::snprintf(off, sizeof off, "%.1f", rate.offPercent);
    return "the machine's line " + devicePath + " cannot make " + std::to_string(requested) +
           " baud: its UART (baud_base " + std::to_string(baudBase) + ") divides to " +
           std::to_string(rate.actual) + " baud, " + off +
           " % off, and the machine would receive garbage; use a USB serial adapter that "
           "makes " +
           std::to_string(requested) +
           " baud exactly (FTDI or CP210x) and choose it with \"Machine line...\", --port or "
           "TESSARO_PORT";
}

std::optional<std::string> CheckLineRate(int fd, const std::string& devicePath,
                                         uint32_t requested) {
    struct serial_struct serial {};
    // baud_base is a signed field; turning away zero and negative values here keeps the cast below
    // from changing the number.
    if (::ioctl(fd, TIOCGSERIAL, &serial) != 0 || serial.type == PORT_UNKNOWN ||
        serial.baud_base <= 0)
        return std::nullopt;
    if (IsUsbDevice(fd))
        return std::nullopt;
    return DescribeRateMismatch(devicePath, requested, static_cast<uint32_t>(serial.baud_base));
}

std::string GroupedNumber(int64_t value) {
    const std::string digits = std::to_string(value < 0 ? -value : value);
    std::string text = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: in 20000 that is before
        // the third digit, giving "20,000". The test for i > 0 keeps 123456 from starting with
        // one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

// From a minute upwards the smaller unit is cut, not rounded: 3599999 ms gives "59 min 59 s".
std::string SpanText(int64_t ms) {
    char text[48];
    if (ms < 1000)
        std::snprintf(text, sizeof text, "%lld ms", static_cast<long long>(ms));
    else if (ms < 60000)
        std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
    else if (ms < 3600000)
        std::snprintf(text, sizeof text, "%lld min %lld s", static_cast<long long>(ms / 60000),
                      static_cast<long long>(ms % 60000 / 1000));
    else
        std::snprintf(text, sizeof text, "%lld h %lld min", static_cast<long long>(ms / 3600000),
                      static_cast<long long>(ms % 3600000 / 60000));
    return text;
}

std::optional<std::string> DescribeAdapterLatency(const std::string& devicePath,
                                                  const LineLatency& latency, int64_t sequins) {
    // A timer of 0 means the adapter has none and 1 is already the goal; without a path there is
    // no file to name in the remedy.
    if (latency.timerMs <= 1 || latency.timerPath.empty())
        return std::nullopt;
    const std::string timer = std::to_string(latency.timerMs) + " ms";
    const std::string driver = latency.driver.empty() ? "" : " (" + latency.driver + ")";
    // The cost is one full timer period per sequin, the worst case: 20000 sequins at 16 ms make
    // 320000 ms, told as "5 min 20 s".
    std::string text = "the machine's line " + devicePath + " is a USB serial adapter" + driver +
                       " whose latency timer stands at " + timer +
                       ", which this program cannot lower, and this adapter holds each reply "
                       "of the machine up to " +
                       timer + ": a run of " + GroupedNumber(sequins) + " sequins takes up to " +
                       SpanText(sequins * latency.timerMs) + " longer. To mend it, ";
    // tee opens the file as root; with a plain redirection the user's own shell would open it and
    // be refused.
    const std::string asRoot = "echo 1 | sudo tee " + latency.timerPath;
    // The udev rule covers FTDI adapters only, so other drivers get just the command, to be
    // repeated after each plugging in.
    if (latency.driver == "ftdi_sio")
        return text + "put tessaro's udev rule in place (the tessaro package installs it as " +
               LATENCY_UDEV_RULE +
               "; it sets FTDI adapters to 1 ms when they are plugged in) and plug the adapter "
               "in again, or set the timer now as root: " +
               asRoot;
    return text + "set the timer as root each time the adapter is plugged in: " + asRoot;
}

} // namespace platform
