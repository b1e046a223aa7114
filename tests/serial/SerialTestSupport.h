// Helpers shared by the serial device tests and the tests built on them.
#pragma once

#include "platform/serial/SerialDevice.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace serialtest {

// The machine's line: 76800 baud, 8 data bits, no parity, two stop bits.
extern const platform::SerialLineSettings MACHINE_LINE;

// A bare pseudo-terminal pair for tests that write the far end themselves.
struct PtyPair {
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
    int master = -1;
    std::string slavePath;
    bool writeAll(const uint8_t* bytes, size_t count);
};

} // namespace serialtest
