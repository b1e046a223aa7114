// Why a serial line cannot serve the machine, in words an operator can act
// on: the open's failure, and a rate the line's UART cannot make although
// the kernel accepts it; and what an adapter that holds the machine's replies
// costs a run.
#pragma once

#include "platform/serial/LineHolders.h"
#include "platform/serial/LineLatency.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// What a legacy UART really sends when asked for `requested` baud: the
// kernel divides the port's baud_base (its clock / 16) by the nearest whole
// divisor and reports the rate it was asked for, not the one it makes.
struct UartRate {
    uint32_t divisor = 0;
    uint32_t actual = 0;   // baud_base / divisor
    double offPercent = 0; // |actual - requested| / requested * 100
};
UartRate UartRateFor(uint32_t baudBase, uint32_t requested);

// Beyond this the receiver samples the wrong bits: a frame of 11 bits drifts
// by more than a fifth of a bit.
inline constexpr double UART_RATE_TOLERANCE_PERCENT = 2.0;

// The open of `devicePath` failed with `error` (an errno value): one line
// naming the device, what is wrong and what to do. Reads the device's group
// from its node for a permission failure.
std::string DescribeOpenFailure(const std::string& devicePath, int error);

// The line taken exclusively by another program (found before this program
// takes it; root would be let in anyway). Names the programs that hold it
// open; with none, says that one that ended uncleanly left it locked and
// what to do. The first form scans /proc itself, leaving this process out.
std::string DescribeHeldDevice(const std::string& devicePath);
std::string DescribeHeldDevice(const std::string& devicePath, const LineHolderScan& scan);

// What can be told about a line without opening it (an open may reset the
// device behind it): a missing device, one that is no device at all, a
// permission the user lacks, another program that has it open. Empty when
// nothing speaks against trying it.
std::string CheckLineBeforeOpening(const std::string& devicePath);

// A path that opened but is no terminal.
std::string DescribeNotATerminal(const std::string& devicePath);

// The warning for a UART whose rate is too far from `requested`, or none.
std::optional<std::string> DescribeRateMismatch(const std::string& devicePath, uint32_t requested,
                                                uint32_t baudBase);

// Asks the driver of the open line `fd` for its baud_base (TIOCGSERIAL) and
// returns the warning of DescribeRateMismatch. Pseudo-terminals, USB
// adapters and drivers without the request are never warned about.
std::optional<std::string> CheckLineRate(int fd, const std::string& devicePath, uint32_t requested);

// The run whose cost is told when no design says how many sequins it has.
inline constexpr int64_t EXAMPLE_RUN_SEQUINS = 20000;
// Where the package puts the udev rule that sets FTDI adapters to 1 ms.
inline constexpr const char* LATENCY_UDEV_RULE =
    "/usr/lib/udev/rules.d/60-tessaro-ftdi-latency.rules";

// "20,000"
std::string GroupedNumber(int64_t value);
// A span of time for the operator: "320 ms", "4.8 s", "5 min 20 s", "1 h 6 min".
std::string SpanText(int64_t ms);

// What the adapter behind `devicePath` costs a run of `sequins` when its
// latency timer stays above 1 ms after the open (one reply byte per sequin,
// each held up to the timer), and how to mend it. None when the timer is
// 1 ms or the line has none.
std::optional<std::string> DescribeAdapterLatency(const std::string& devicePath,
                                                  const LineLatency& latency,
                                                  int64_t sequins = EXAMPLE_RUN_SEQUINS);

} // namespace platform
