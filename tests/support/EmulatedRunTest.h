// What the run-control tests share, at the real window and at the test
// window alike: a folder of their own for the designs, and the machine
// emulator on a pseudo-terminal that the program's port is pointed at.
#pragma once

#include "TestFiles.h"

#include "design/CompiledDesign.h"
#include "design/DesignFileIO.h"
#include "machine-sim/MachineSim.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace runtest {

class EmulatedRunTest : public ::testing::Test {
protected:
    // Starts the emulator, taking packets flat out, and points TESSARO_PORT at it.
    void StartEmulator(machinesim::Options options) {
        options.flatOut = true;
        m_sim = std::make_unique<machinesim::MachineSim>(options);
        std::string error;
        ASSERT_TRUE(m_sim->start(error)) << error;
        setenv("TESSARO_PORT", m_sim->slavePath().c_str(), 1);
    }

    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = m_dir.File(name);
        WriteWholeFile(path, bytes);
        return path;
    }

    static DesignHeader HeaderOf(const std::string& path) {
        DesignResult result;
        UniqueFd fd = OpenDesignPath(path, O_RDONLY, result);
        DesignHeader header;
        EXPECT_TRUE(ReadDesignHeader(fd.Get(), header).ok);
        return header;
    }

    bool WaitForWorkEnds(int count) {
        return m_sim->waitFor(
            [count](const machinesim::SimState& s) { return s.workEnds >= count; },
            std::chrono::seconds(5));
    }

    TempDir m_dir;
    std::unique_ptr<machinesim::MachineSim> m_sim;
};

} // namespace runtest
