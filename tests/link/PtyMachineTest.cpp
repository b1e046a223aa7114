#include "PtyMachineTest.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

namespace linktest {

const platform::SerialLineSettings MACHINE_LINE{76800, 8, platform::StopBits::Two,
                                                platform::Parity::None};

void PtyMachineTest::SetUp() {
    ASSERT_FALSE(m_pty.slavePath.empty());
    ASSERT_TRUE(m_port.Open(m_pty.slavePath, MACHINE_LINE)) << m_port.LastError();
}

void PtyMachineTest::TearDown() {
    m_port.Close();
}

void PtyMachineTest::MachineSends(std::vector<uint8_t> bytes) {
    ASSERT_TRUE(m_pty.writeAll(bytes.data(), bytes.size()));
}

std::vector<uint8_t> PtyMachineTest::MachineReads(size_t count) {
    std::vector<uint8_t> got;
    while (got.size() < count) {
        struct pollfd p {
            m_pty.master, POLLIN, 0
        };
        if (poll(&p, 1, 5000) <= 0)
            break;
        uint8_t buffer[64];
        const ssize_t n = read(m_pty.master, buffer, std::min(sizeof buffer, count - got.size()));
        if (n <= 0)
            break;
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

} // namespace linktest
