// The main window's machine-state pane after the start-up check and after
// Initialize, for each answer the emulator gives to the status query.
#include "ShellGuiSupport.h"

#include "machine-sim/MachineSim.h"
#include "run/RunSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// The program looks once, a fixed pause after the query; on a loaded
// machine the emulator may answer later, which rightly reads as no answer.
// The check is repeated, a bounded number of times, until the emulator's
// answer was seen.
constexpr int QUERY_ATTEMPTS = 20;

TEST(MachineStatePane, SaysWhatTheStatusQueryFound) {
    const struct {
        machinesim::StatusReply reply;
        std::uint8_t replyByte;
        const char* text;
    } cases[] = {
        {machinesim::StatusReply::Ready, 19, "Machine: connected"},
        {machinesim::StatusReply::Mismatch, 20, "Machine: other program"},
        {machinesim::StatusReply::Silent, 0, "Machine: not connected"},
    };
    CTessaroView& view = shelltest::MainView();
    const auto seeing = [&](std::uint8_t reply, const std::function<void()>& check) {
        for (int attempt = 0; attempt < QUERY_ATTEMPTS; ++attempt) {
            check();
            if (view.m_reply == reply)
                return;
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        machinesim::Options options;
        options.status = c.reply;
        machinesim::MachineSim sim(options);
        std::string error;
        ASSERT_TRUE(sim.start(error)) << error;
        setenv("TESSARO_PORT", sim.slavePath().c_str(), 1);
        view.CloseMachinePort();

        shelltest::Frame().ShowMachineState("");
        seeing(c.replyByte, [&] {
            g_startupState = 1;
            view.PaintContents();
        });
        EXPECT_EQ(view.m_reply, c.replyByte);
        EXPECT_EQ(shelltest::Frame().MachineState(), c.text) << "start-up check";

        shelltest::Frame().ShowMachineState("");
        seeing(c.replyByte, [&] { view.OnInitialize(); });
        EXPECT_EQ(shelltest::Frame().MachineState(), c.text) << "Initialize";
        view.CloseMachinePort();
    }
    view.m_bMachineReady = 0;
    g_startupState = 0;
    setenv("TESSARO_PORT", shelltest::NO_MACHINE, 1);
}

} // namespace
