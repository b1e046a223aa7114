// The ground of the shop floor's run tests: the program's run settings as at
// its start, its state in a folder of its own, and a real mosquitto on a
// free port of the loopback.
#pragma once

#include "ShopTestBroker.h"
#include "TestFiles.h"
#include "run/RunSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace shoptest {

class ShopFloorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRunSettings();
        setenv("XDG_STATE_HOME", m_dir.File("state").c_str(), 1);
        ASSERT_TRUE(m_broker.Up());
    }
    void TearDown() override { ResetRunSettings(); }

    TempDir m_dir;
    const int m_brokerPort = FreePort();
    Broker m_broker{m_dir, m_brokerPort};
};

} // namespace shoptest
