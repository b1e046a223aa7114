// A fixture for the link tests that play the machine themselves: our port
// open on the near end of a pseudo-terminal at the machine's line settings,
// and the far end read and written by the test.
#pragma once

#include "LinkTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace linktest {

class PtyMachineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `bytes` at the far end, as the machine would send them.
    void MachineSends(std::vector<uint8_t> bytes);
    // The next `count` bytes the PC sent, or fewer when they did not come.
    std::vector<uint8_t> MachineReads(size_t count);

    PtyPair m_pty;
    CommPort m_port;
    CMachinePort m_machine{m_port};
};

} // namespace linktest
