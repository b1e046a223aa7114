/*
 * Builds two designs in memory and works out which bytes a run of a design on disk should send.
 * ExpectedRun reads the header, walks the file once to count the moves and once more to turn steps
 * into packets, both through the same descriptor.
 */
#include "RunTestDesigns.h"

#include "StitchBuilders.h"
#include "design/CompiledDesign.h"
#include "design/DesignFileIO.h"
#include "link/MachineProtocol.h"
#include "link/MovePacket.h"
#include "link/SettingsBlock.h"
#include "run/DesignStatistics.h"
#include "run/PassStepper.h"
#include "run/RunSettings.h"
#include "run/RunSettingsBlock.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace runtest {

Bytes BoxDesign() {
    CompiledBuilder design;
    // Summed up, the moves reach (-500, 200), (2500, 700), (2500, -300) and (1500, 0), which gives
    // the limits the header states.
    design.Origin().Move(-500, 200).Move(3000, 500).ColorChange(0, -1000).Move(-1000, 300);
    design.End();
    return design.Data();
}

Bytes SequinDst() {
    DstBuilder dst;
    dst.SequinModeToggle();
    for (int i = 0; i < 30; ++i)
        dst.SequinDrop(i % 7 - 3, 5);
    dst.ColorChange();
    for (int i = 0; i < 20; ++i)
        dst.SequinDrop(10, i % 5 - 2);
    dst.ColorChange(15, 15);
    for (int i = 0; i < 12; ++i)
        dst.SequinDrop(-8, 4);
    dst.End();
    return dst.Data();
}

Bytes ExpectedRun(const std::string& path) {
    DesignResult result;
    UniqueFd fd = OpenDesignPath(path, O_RDONLY, result);
    EXPECT_TRUE(result.ok) << result.Describe();
    DesignHeader header;
    result = ReadDesignHeader(fd.Get(), header);
    EXPECT_TRUE(result.ok) << result.Describe();
    // Must come before BuildSettingsBlock: the block is made from the run settings, and only the
    // move count is passed in.
    ApplyDesignHeader(header);
    DesignStatistics count;
    EXPECT_TRUE(WalkDesignStatistics(fd.Get(), count).ok);
    const SettingsBlock block = BuildSettingsBlock(SettingsBlockFromRunSettings(count.moves));
    Bytes bytes(block.begin(), block.end());
    RunSpeed speed;
    DesignPass pass(fd.Get(), PassMode::Run, true, speed);
    PassStep step;
    while (pass.Next(step)) {
        // Other kinds of step add no bytes to the expected run.
        if (step.kind != PassStep::Kind::Move && step.kind != PassStep::Kind::End)
            continue;
        const auto packet =
            BuildMovePacket(step.delta.dx, step.delta.dy, step.moveType, step.speed, step.longMove);
        bytes.insert(bytes.end(), packet->begin(), packet->end());
    }
    bytes.push_back(CMD_WORK_END);
    return bytes;
}

} // namespace runtest
