// What the machine-state pane says for each reply to the status query: only
// 19 is a ready machine and only 20 one that runs another program; no reply
// and every other byte mean the machine is not connected.
#include "control/RunWindow.h"

#include <gtest/gtest.h>

namespace {

TEST(MachineState, EachReplyToTheStatusQueryHasItsPaneText) {
    const struct {
        int reply; // 0: none within the pause
        MachineState state;
        const char* text;
    } cases[] = {
        {19, MachineState::Connected, "Machine: connected"},
        {20, MachineState::OtherProgram, "Machine: other program"},
        {0, MachineState::NotConnected, "Machine: not connected"},
        // Replies the machine gives at other moments, and noise.
        {27, MachineState::NotConnected, "Machine: not connected"},
        {177, MachineState::NotConnected, "Machine: not connected"},
        {199, MachineState::NotConnected, "Machine: not connected"},
        {33, MachineState::NotConnected, "Machine: not connected"},
        {21, MachineState::NotConnected, "Machine: not connected"},
        {0xFF, MachineState::NotConnected, "Machine: not connected"},
    };
    for (const auto& c : cases) {
        const MachineState state = MachineStateFromReply(static_cast<std::uint8_t>(c.reply));
        EXPECT_EQ(state, c.state) << "reply " << c.reply;
        EXPECT_STREQ(MachineStateText(state), c.text) << "reply " << c.reply;
    }
    EXPECT_STREQ(MachineStateText(MachineState::LineLost), "Machine: line lost");
}

} // namespace
