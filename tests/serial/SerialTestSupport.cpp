/*
 * Supplies the line settings and a pseudo-terminal whose master stays with the test, while the
 * slave's path can be handed to the code that opens the line.
 */
#include "SerialTestSupport.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace serialtest {

const platform::SerialLineSettings MACHINE_LINE{76800, 8, platform::StopBits::Two,
                                                platform::Parity::None};

PtyPair::PtyPair() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    // A slave can be opened only after grantpt and unlockpt. If a step fails, slavePath stays
    // empty, which tests can check.
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 &&
        ptsname_r(master, name, sizeof name) == 0) {
        slavePath = name;
    }
}

PtyPair::~PtyPair() {
    if (master >= 0) {
        close(master);
    }
}

bool PtyPair::writeAll(const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        // One write may take only part of the bytes, so the loop goes on from `done`.
        ssize_t n = write(master, bytes + done, count - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace serialtest
