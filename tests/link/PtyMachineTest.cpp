/*
 * Opens the port on the pair's slave path before a test and closes it after; a missing path or
 * failed open stops the test in SetUp.
 */
#include "PtyMachineTest.h"

namespace linktest {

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
    return ReadAtFarEnd(m_pty, count);
}

} // namespace linktest
