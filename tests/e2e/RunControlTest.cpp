// "Design Load" end to end: the real window loads a design through the file
// dialog seam, the scripted operator answers every dialog, and the machine
// emulator's byte log must hold exactly what the run control sends.
#include "OperatorScript.h"
#include "ShellGuiSupport.h"

#include "dialogs/CommunicatorERROR.h"
#include "design/CompiledDesign.h"
#include "run/DesignStatistics.h"
#include "dialogs/Designed_INIT.h"
#include "platform/window/FileOpenDialog.h"
#include "link/MachineProtocol.h"
#include "machine-sim/MachineSim.h"
#include "dialogs/ModalCal.h"
#include "dialogs/RepeatSet.h"
#include "run/RunSettings.h"
#include "run/RunSettingsBlock.h"
#include "EmulatedRunTest.h"
#include "PlayedScenario.h"
#include "RunModel.h"
#include "RunScenarios.h"
#include "RunTestDesigns.h"
#include "StitchBuilders.h"
#include "dialogs/WorkEND.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;
using e2e::DialogKind;
using e2e::OperatorScript;
using machinesim::Event;
using machinesim::MachineSim;
using machinesim::SimState;

namespace {

using runtest::BoxDesign;
using runtest::ModelRun;
using runtest::SequinDst;

using Bytes = std::vector<std::uint8_t>;

class RunControlTest : public runtest::EmulatedRunTest {
protected:
    void SetUp() override { ResetRunSettings(); }
    // This runs before the fixture's members are destroyed, so the port is closed while the
    // emulator at its other end still exists.
    void TearDown() override {
        shelltest::MainView().CloseMachinePort();
        shelltest::MainView().m_bMachineReady = 0;
        // The emulator's device path goes away with m_sim; leaving it in the environment would
        // point the next test at a dead line.
        setenv("TESSARO_PORT", shelltest::NO_MACHINE, 1);
        ResetRunSettings();
        g_startupState = 0;
    }

    CTessaroView& View() { return shelltest::MainView(); }

    // Starts the emulator and connects the program to it, as Initialize does.
    void Connect(machinesim::Options options = {}) {
        ASSERT_NO_FATAL_FAILURE(StartEmulator(options));
        // A loaded machine may answer after the program's single look: ask again.
        View().m_bMachineReady = 0;
        const int attempts = options.status == machinesim::StatusReply::Ready ? 5 : 1;
        for (int attempt = 0; attempt < attempts && View().m_bMachineReady != 1; ++attempt)
            View().OnInitialize();
        // One that does not answer ready now did at the start.
        if (options.status != machinesim::StatusReply::Ready)
            View().m_bMachineReady = 1;
        ASSERT_EQ(View().m_bMachineReady, 1);
        // No start-up check may come in between: it would query once more.
        g_startupState = 0;
        // Bytes reach the emulator in the order they were sent: once a marker
        // sent now has arrived, everything the connect step sent has too.
        View().SendByte(CMD_WORK_END);
        ASSERT_TRUE(m_sim->waitFor([](const SimState& s) { return s.workEnds >= 1; }, 2s));
        m_sim->clearRecord();
    }

    // Loads `path` through the file dialog seam; returns when the design is closed.
    void Load(const std::string& path) {
        // The hook stands in for the user's choice and lasts only for this call. Since it notes
        // the filter on each use, the size of m_filters also tells how many times the file dialog
        // was opened through Load.
        platform::ScopedFileDialogHook dialog([&](const platform::FileDialogRequest& request) {
            m_filters.push_back(request.filter);
            return std::optional<std::string>(path);
        });
        View().OnDesignLoad();
    }

    std::vector<std::string> m_filters;
};

TEST_F(RunControlTest, SendRunsTheDesignByteForByteAndExitStoresTheSettings) {
    Connect();
    const std::string path = Write("star.dst", SequinDst());
    OperatorScript script;
    script.On(DialogKind::Setup, [](DialogBase& d) {
        d.SetCheck(CDesigned_INIT::IDC_T_SENSOR, false);
        d.PressButton(CDesigned_INIT::IDC_SEND);
    });
    Load(path);

    ASSERT_EQ(m_filters.size(), 1u);
    EXPECT_EQ(m_filters[0], "Glimra Designed File (*.dst,*.dsb)|*.dst;*.dsb|All Files(*.*)|*.*||");
    // Preferences once, the set-up dialog, the end of the transfer, which EXIT closes.
    EXPECT_EQ(script.shown, (std::vector<DialogKind>{DialogKind::Preferences, DialogKind::Setup,
                                                     DialogKind::WorkEnd}));
    ASSERT_TRUE(WaitForWorkEnds(1));
    const Bytes received = m_sim->received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front(), CMD_STATUS_QUERY);
    // The stitch file was replaced by its compiled design; T-Sensor off went
    // into the settings block and, at EXIT, into the header.
    const DesignHeader header = HeaderOf(path);
    EXPECT_EQ(header.tSensor, 0);
    EXPECT_EQ(Bytes(received.begin() + 1, received.end()), ModelRun(path));
    const SimState state = m_sim->state();
    EXPECT_EQ(state.settingsBlocks, 1);
    EXPECT_EQ(state.workEnds, 1);
    EXPECT_EQ(state.runPackets, View().RunControl().StitchCount() + 1);
    // The one box says where the stitch file's own bytes were kept.
    ASSERT_EQ(script.messageBoxes.size(), 1u);
    EXPECT_NE(script.messageBoxes[0].find("tessaro-originals"), std::string::npos);
    EXPECT_EQ(g_startupState, 2);
}

// The port is reset after the communication error dialog: a second line
// shows the reopen.
TEST_F(RunControlTest, SilentMachineGetsTheErrorDialogAndTheLineIsReset) {
    machinesim::Options options;
    options.noAck = true;
    Connect(options);
    const std::string path = Write("box.dat", BoxDesign());
    MachineSim next;
    std::string error;
    ASSERT_TRUE(next.start(error)) << error;
    OperatorScript script;
    script.Setup(CDesigned_INIT::IDC_TRACE);
    script.On(DialogKind::CommError, [&](DialogBase& d) {
        setenv("TESSARO_PORT", next.slavePath().c_str(), 1);
        d.PressButton(CCommunicatorERROR::IDC_RESTART);
    });
    Load(path);
    ASSERT_EQ(script.commErrorTexts.size(), 1u);
    EXPECT_EQ(script.commErrorTexts[0], "380| |Press the 'Rester' key.");
    View().SendByte(CMD_STATUS_QUERY);
    EXPECT_TRUE(next.waitFor([](const SimState& s) { return s.statusQueries == 1; }, 2s));
}

TEST_F(RunControlTest, MachineSettingRewritesTheHeaderAndPreviewsAgain) {
    Connect();
    const std::string path = Write("box.dat", BoxDesign());
    OperatorScript script;
    script.Setup(CDesigned_INIT::IDC_MACHINE_SETTING);
    // Actions of one kind are used in order. The first Preferences dialog is the one shown on
    // loading and is left alone; the second is the one opened by Machine Setting, where the size
    // is changed.
    script.On(DialogKind::Preferences, e2e::Escape());
    script.On(DialogKind::Preferences, [](DialogBase& d) {
        // Index 3 is unit 4, and item 0 is the value expected in unitSize[3] below. The dialog is
        // left by Escape, and the choice is still expected in the header.
        d.SelectComboItem(CModalCal::SIZE_COMBO_IDS[3], 0); // unit 4: 1.2 mm
        d.PressEscape();
    });
    Load(path);
    EXPECT_EQ(script.shown, (std::vector<DialogKind>{DialogKind::Preferences, DialogKind::Setup,
                                                     DialogKind::Preferences, DialogKind::Setup}));
    EXPECT_EQ(HeaderOf(path).unitSize[3], 0);
    EXPECT_TRUE(m_sim->received().empty());
}

TEST_F(RunControlTest, RepeatSettingArrangesSendsAndRestoresTheDesign) {
    Connect();
    const Bytes original = BoxDesign();
    const std::string path = Write("box.dat", original);
    const std::string arrangedCopy = m_dir.File("arranged.copy");
    OperatorScript script;
    script.Setup(CDesigned_INIT::IDC_REPEAT_SETTING);
    script.On(DialogKind::Repeat, [](DialogBase& d) {
        d.PressButton(CRepeatSet::IDC_X_BUTTON_1 + 1);
        d.PressButton(CRepeatSet::IDC_Y_BUTTON_1 + 1);
        d.PressButton(CRepeatSet::IDC_OK);
    });
    std::int32_t arrangedCount = 0;
    script.On(DialogKind::Setup, [&](DialogBase& d) {
        arrangedCount = View().RunControl().StitchCount();
        WriteWholeFile(arrangedCopy, ReadWholeFile(path));
        d.PressButton(CDesigned_INIT::IDC_SEND);
    });
    script.On(DialogKind::WorkEnd, e2e::Escape());
    // Confirmed unchanged, the dialog's 1 x 1 restores the single design.
    script.Setup(CDesigned_INIT::IDC_REPEAT_SETTING);
    script.On(DialogKind::Repeat, e2e::Press(CRepeatSet::IDC_OK));
    std::int32_t restoredCount = 0;
    script.On(DialogKind::Setup, [&](DialogBase& d) {
        restoredCount = View().RunControl().StitchCount();
        d.PressButton(CDesigned_INIT::IDC_EXIT);
    });
    Load(path);
    EXPECT_TRUE(script.messageBoxes.empty());
    // The preview of the arrangement covers the four copies: three records
    // of the first block in each, then the block change (merged with the
    // second block's only record) and three moves to the other copies.
    EXPECT_EQ(restoredCount, 5);
    EXPECT_EQ(arrangedCount, 4 * 3 + 1 + 3);
    ASSERT_TRUE(WaitForWorkEnds(1));
    const Bytes received = m_sim->received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(Bytes(received.begin() + 1, received.end()), ModelRun(arrangedCopy));
    EXPECT_EQ(m_sim->state().runPackets, arrangedCount);
    // Restored: the original list again, only the settings slots may differ.
    const Bytes restored = ReadWholeFile(path);
    ASSERT_EQ(restored.size(), original.size());
    EXPECT_TRUE(std::equal(restored.begin() + 512, restored.end(), original.begin() + 512));
    EXPECT_EQ(HeaderOf(path).repeatApplied, 0);
}

TEST_F(RunControlTest, HangUpMidRunSaysWhereTheRunStoppedAndHowToGoOn) {
    machinesim::Options options;
    options.hangUpAfter = 5;
    Connect(options);
    const std::string path = Write("star.dst", SequinDst());
    OperatorScript script;
    script.Setup(CDesigned_INIT::IDC_SEND);
    Load(path);
    EXPECT_EQ(script.Count(DialogKind::CommError), 0);
    ASSERT_FALSE(script.messageBoxes.empty());
    EXPECT_NE(script.messageBoxes.back().find("The line to the machine was lost at sequin "),
              std::string::npos)
        << script.messageBoxes.back();
    EXPECT_EQ(script.Count(DialogKind::Setup), 2);
    EXPECT_EQ(script.Count(DialogKind::WorkEnd), 0);
    EXPECT_LE(m_sim->state().runPackets, 6);
}

TEST_F(RunControlTest, SecondLoadShowsTheSettingsStoredAtTheFirstClose) {
    Connect();
    const std::string path = Write("star.dst", SequinDst());
    {
        // The script has its own scope so that its hooks are taken down before those of the second
        // load go up.
        OperatorScript script;
        script.On(DialogKind::Setup, [](DialogBase& d) {
            d.SetCheck(CDesigned_INIT::IDC_COLOR_STOP, false);
            d.PressButton(CDesigned_INIT::IDC_EXIT);
        });
        Load(path);
    }
    // The first load left the setting off in memory too. Turning it on here means that an
    // unchecked box can only come from the stored header.
    g_colorStop = 1;
    // It starts as false, so the test also fails if the set-up dialog never appears.
    bool shownOff = false;
    {
        OperatorScript script;
        script.On(DialogKind::Setup, [&](DialogBase& d) {
            shownOff = !d.GetCheck(CDesigned_INIT::IDC_COLOR_STOP);
            d.PressButton(CDesigned_INIT::IDC_EXIT);
        });
        Load(path);
    }
    EXPECT_TRUE(shownOff);
}

// Several scripts are alive at once here. The newest one holds the hooks, so each script records
// only the boxes of its own step, and at the end they are destroyed in reverse order.
TEST_F(RunControlTest, RefusedDesignsLeaveTheFileWholeAndNothingOpens) {
    Connect();
    // No end code: refused before anything is replaced.
    DstBuilder broken;
    broken.SequinModeToggle().SequinDrop(1, 1).SequinDrop(2, 2);
    const std::string path = Write("broken.dst", broken.Data());
    OperatorScript script;
    Load(path);
    ASSERT_EQ(script.messageBoxes.size(), 1u);
    EXPECT_NE(script.messageBoxes[0].find(path), std::string::npos);
    EXPECT_TRUE(script.shown.empty());
    EXPECT_EQ(ReadWholeFile(path), broken.Data());
    // The listing shows that the refusal left neither a temporary file nor a folder of kept
    // originals behind.
    EXPECT_EQ(ListFolder(m_dir.Path()), std::vector<std::string>{"broken.dst"});

    // A stitch file whose header holds 100 at byte 256, as a compiled one does.
    Bytes lookalike = SequinDst();
    std::fill(lookalike.begin(), lookalike.begin() + 512, ' ');
    lookalike[256] = 100;
    const std::string lookalikePath = Write("lookalike.dst", lookalike);
    OperatorScript chance;
    Load(lookalikePath);
    ASSERT_EQ(chance.messageBoxes.size(), 1u);
    EXPECT_NE(chance.messageBoxes[0].find("only by chance"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(lookalikePath), lookalike);

    // A file that cannot be opened.
    OperatorScript missing;
    Load(m_dir.File("gone.dst"));
    EXPECT_EQ(missing.messageBoxes.size(), 1u);

    // Cancel in the file dialog: nothing at all. A machine that is not
    // ready: no file dialog, and a box that says why.
    OperatorScript quiet;
    {
        platform::ScopedFileDialogHook cancel(
            [](const platform::FileDialogRequest&) { return std::optional<std::string>(); });
        View().OnDesignLoad();
    }
    EXPECT_TRUE(quiet.messageBoxes.empty());
    View().m_bMachineReady = 0;
    Load(path);
    EXPECT_TRUE(quiet.shown.empty());
    ASSERT_EQ(quiet.messageBoxes.size(), 1u);
    EXPECT_NE(quiet.messageBoxes[0].find("not ready"), std::string::npos);
    // The three are the broken, the lookalike and the absent file. The cancelled dialog used its
    // own hook, which records nothing, and the load without a ready machine never asked for a
    // file.
    EXPECT_EQ(m_filters.size(), 3u);
}

// The scenarios of the run control, played by the scripted operator at the
// real window; the window-free test plays the same table.
class RunScenarioTest : public RunControlTest,
                        public ::testing::WithParamInterface<runtest::RunScenario> {};

const runtest::DialogNames<DialogKind> DIALOGS{.preferences = DialogKind::Preferences,
                                               .setup = DialogKind::Setup,
                                               .repeat = DialogKind::Repeat,
                                               .workEnd = DialogKind::WorkEnd,
                                               .commError = DialogKind::CommError};
const runtest::SetupButtons<int> BUTTONS{.exit = CDesigned_INIT::IDC_EXIT,
                                         .send = CDesigned_INIT::IDC_SEND,
                                         .edge = CDesigned_INIT::IDC_EDGE,
                                         .middle = CDesigned_INIT::IDC_MIDDLE,
                                         .trace = CDesigned_INIT::IDC_TRACE};

TEST_P(RunScenarioTest, PlaysAsWritten) {
    const runtest::RunScenario& scenario = GetParam();
    Connect(scenario.machine);
    OperatorScript script;
    for (const runtest::SetupAnswer& answer : scenario.setup)
        script.On(DialogKind::Setup, [answer](DialogBase& d) {
            if (answer.simulation)
                d.SetCheck(CDesigned_INIT::IDC_SIMULATION, true);
            d.PressButton(BUTTONS(answer.button));
        });
    for (bool again : scenario.runAgain)
        script.On(DialogKind::WorkEnd, again ? e2e::Escape() : e2e::Press(CWorkEND::IDC_EXIT));
    if (scenario.abortAtNotice)
        script.AbortWhenNoticeShows();
    Load(Write("design.dat", scenario.design));

    runtest::ExpectPlayedAsWritten(
        scenario, *m_sim,
        runtest::ShownRun<DialogKind>{.dialogs = script.shown,
                                      .messages = script.messageBoxes,
                                      .notices = script.notices,
                                      .machineState = shelltest::Frame().MachineState(),
                                      .marks = View().RunControl().StitchCount()},
        DIALOGS);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RunScenarioTest, ::testing::ValuesIn(runtest::RunScenarios()),
                         [](const auto& info) { return info.param.name; });

} // namespace
