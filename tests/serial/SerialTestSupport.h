// Helpers shared by the serial device tests and the tests built on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace serialtest {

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
