// The run control without a window: "Design Load", the set-up loop and its
// actions, driven through the window interface against the machine emulator
// on a pseudo-terminal, with the emulator's byte log compared.
#include "TestRunWindow.h"

#include "RunModel.h"
#include "RunScenarios.h"
#include "RunTestDesigns.h"
#include "StitchBuilders.h"
#include "TestFiles.h"
#include "control/RunControl.h"
#include "design/CompiledDesign.h"
#include "design/DesignInput.h"
#include "design/DesignReplace.h"
#include "link/CommPort.h"
#include "link/MachineProtocol.h"
#include "machine-sim/MachineSim.h"
#include "run/RunSettings.h"
#include "run/RunSettingsBlock.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

using namespace std::chrono_literals;
using controltest::Dialog;
using controltest::TestRunWindow;
using machinesim::MachineSim;
using machinesim::SimState;

namespace {

using runtest::BoxDesign;
using runtest::ModelRun;
using runtest::SequinDst;

// The transfer that takes a run up after packet `after`, from the bytes of
// the full run: the machine starts at unit 1, so one colour change without
// movement for each one the full run had sent, at the speed of the next
// packet; then the full run's packets from there on. The block counts what
// this transfer sends.
Bytes ResumedAfter(const Bytes& full, int after) {
    constexpr std::size_t BLOCK = 19, PACKET = 7;
    const auto packet = [&](int i) { return full.begin() + BLOCK + PACKET * i; };
    int changes = 0;
    for (int i = 0; i < after; ++i)
        changes += (packet(i)[5] & 0x30) == 0x10;
    const int count = (full[15] | full[16] << 8) - after + changes;
    Bytes bytes(full.begin(), full.begin() + BLOCK);
    bytes[15] = static_cast<std::uint8_t>(count & 0xFF);
    bytes[16] = static_cast<std::uint8_t>(count >> 8 & 0xFF);
    for (int i = 0; i < changes; ++i)
        bytes.insert(bytes.end(), {0xE9, 0, 0, 0, 0, 0x10, packet(after)[6]});
    bytes.insert(bytes.end(), packet(after), full.end());
    return bytes;
}

class RunControlTest : public ::testing::Test {
protected:
    void SetUp() override { ResetRunSettings(); }
    void TearDown() override {
        m_machine.CloseMachinePort();
        ResetRunSettings();
    }

    // Starts the emulator and opens the line to it; the machine answered ready.
    void Connect(machinesim::Options options = {}) {
        options.flatOut = true;
        m_sim = std::make_unique<MachineSim>(options);
        std::string error;
        ASSERT_TRUE(m_sim->start(error)) << error;
        setenv("TESSARO_PORT", m_sim->slavePath().c_str(), 1);
        ASSERT_TRUE(m_machine.OpenMachinePort()) << m_machine.LastOpenError();
        m_view.m_bMachineReady = 1;
    }

    // "Design Load" of `path`; returns when the design is closed.
    void Load(const std::string& path) {
        m_window.chosenFile = path;
        m_control.OnDesignLoad();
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

    // The move count of every settings block the emulator received.
    std::vector<int> SettingsBlockCounts() const {
        std::vector<int> counts;
        for (const machinesim::Event& event : m_sim->state().events)
            if (event.kind == machinesim::Event::Kind::SettingsBlock)
                counts.push_back(event.bytes[15] | event.bytes[16] << 8);
        return counts;
    }

    static Bytes Pixels(const platform::ViewCanvas& image) {
        Bytes png;
        std::string error;
        EXPECT_TRUE(image.EncodePng(png, error)) << error;
        return png;
    }

    bool WaitForWorkEnds(int count) {
        return m_sim->waitFor([count](const SimState& s) { return s.workEnds >= count; }, 5s);
    }

    TempDir m_dir;
    // Resume points go to the test's own folder, read when the control is made.
    bool m_stateHome = setenv("XDG_STATE_HOME", m_dir.File("state").c_str(), 1) == 0;
    std::unique_ptr<MachineSim> m_sim;
    CommPort m_commPort;
    CMachinePort m_machine{m_commPort};
    CTessaroViewMembers m_view;
    TestRunWindow m_window{m_view, m_machine};
    CRunControl m_control{m_window, m_view, m_machine};
};

TEST_F(RunControlTest, SendRunsTheDesignByteForByteAndExitStoresTheSettings) {
    Connect();
    const std::string path = Write("star.dst", SequinDst());
    m_window.On(Dialog::Setup, [] {
        g_tSensor = 0;
        g_setupAction = SETUP_SEND;
    });
    Load(path);

    ASSERT_EQ(m_window.filters.size(), 1u);
    EXPECT_EQ(m_window.filters[0],
              "Glimra Designed File (*.dst,*.dsb)|*.dst;*.dsb|All Files(*.*)|*.*||");
    EXPECT_EQ(m_window.shown,
              (std::vector<Dialog>{Dialog::Preferences, Dialog::Setup, Dialog::WorkEnd}));
    ASSERT_TRUE(WaitForWorkEnds(1));
    const Bytes received = m_sim->received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front(), CMD_STATUS_QUERY);
    EXPECT_EQ(HeaderOf(path).tSensor, 0);
    const Bytes expectedRun = ModelRun(path);
    const Bytes sentRun(received.begin() + 1, received.end());
    EXPECT_EQ(sentRun, expectedRun);
    const auto differ =
        std::mismatch(sentRun.begin(), sentRun.end(), expectedRun.begin(), expectedRun.end());
    EXPECT_EQ(differ.first, sentRun.end())
        << "first difference at byte " << (differ.first - sentRun.begin());
    const SimState state = m_sim->state();
    EXPECT_EQ(state.settingsBlocks, 1);
    EXPECT_EQ(state.runPackets, m_view.m_stitchCount + 1);
    // The stitch file's own bytes were kept, and the operator told where.
    ASSERT_EQ(m_window.messages.size(), 1u);
    EXPECT_NE(m_window.messages[0].find("tessaro-originals"), std::string::npos)
        << m_window.messages[0];
    EXPECT_EQ(ReadWholeFile(m_dir.File("tessaro-originals/star.dst")), SequinDst());
    EXPECT_EQ(g_startupState, 2);
    // The title named the design while it was loaded, and is the program's again.
    EXPECT_EQ(m_window.designNames, (std::vector<std::string>{"star.dst", ""}));
    // The status bar's last word on the run is the whole count.
    ASSERT_FALSE(m_window.statusTexts.empty());
    EXPECT_NE(m_window.statusTexts.back().find(std::to_string(m_view.m_stitchCount)),
              std::string::npos);
}

// Each trace move is shown with its length on the status bar.
TEST_F(RunControlTest, TraceSaysEachMoveOnTheStatusBar) {
    Connect();
    m_window.Setup(SETUP_TRACE);
    Load(Write("box.dat", BoxDesign()));
    for (const char* text : {"  Trace Move count:   500    ", "  Trace Move count:  3000    ",
                             "  Trace Move count:   700    "})
        EXPECT_NE(std::find(m_window.statusTexts.begin(), m_window.statusTexts.end(), text),
                  m_window.statusTexts.end())
            << text;
}

TEST_F(RunControlTest, SilentMachineGetsTheErrorDialogAndTheLineIsReset) {
    machinesim::Options options;
    options.noAck = true;
    Connect(options);
    // The port is reset after the dialog: the reopen reaches a second line.
    MachineSim next;
    std::string error;
    ASSERT_TRUE(next.start(error)) << error;
    m_window.Setup(SETUP_TRACE);
    m_window.On(Dialog::CommError, [&] { setenv("TESSARO_PORT", next.slavePath().c_str(), 1); });
    Load(Write("box.dat", BoxDesign()));
    EXPECT_EQ(m_sim->state().movements, 1);
    ASSERT_EQ(m_window.commErrorTexts.size(), 1u);
    EXPECT_EQ(m_window.commErrorTexts[0], "380| |Press the 'Rester' key.");
    EXPECT_EQ(m_window.portOpens, 1);
    m_machine.SendByte(CMD_STATUS_QUERY);
    EXPECT_TRUE(next.waitFor([](const SimState& s) { return s.statusQueries == 1; }, 2s));
    EXPECT_EQ(m_window.Count(Dialog::Setup), 2);
}

TEST_F(RunControlTest, MachineSettingRewritesTheHeaderAndPreviewsAgain) {
    Connect();
    const std::string path = Write("box.dat", BoxDesign());
    m_window.Setup(SETUP_MACHINE);
    m_window.On(Dialog::Preferences, [] {});
    m_window.On(Dialog::Preferences, [] { g_unitSize[3] = 0; });
    Load(path);
    EXPECT_EQ(m_window.shown, (std::vector<Dialog>{Dialog::Preferences, Dialog::Setup,
                                                   Dialog::Preferences, Dialog::Setup}));
    EXPECT_EQ(HeaderOf(path).unitSize[3], 0);
    EXPECT_TRUE(m_sim->received().empty());
}

TEST_F(RunControlTest, RepeatSettingArrangesSendsAndRestoresTheDesign) {
    Connect();
    const Bytes original = BoxDesign();
    const std::string path = Write("box.dat", original);
    const std::string arrangedCopy = m_dir.File("arranged.copy");
    std::int32_t arrangedCount = 0;
    std::int32_t restoredCount = 0;
    m_window.Setup(SETUP_REPEAT);
    m_window.On(Dialog::Repeat, [] { g_repeatCountX = g_repeatCountY = 2; });
    m_window.On(Dialog::Setup, [&] {
        arrangedCount = m_view.m_stitchCount;
        WriteWholeFile(arrangedCopy, ReadWholeFile(path));
        g_setupAction = SETUP_SEND;
    });
    m_window.On(Dialog::WorkEnd, [] { g_stopChoice = STOP_RUN_AGAIN; });
    m_window.Setup(SETUP_REPEAT);
    m_window.On(Dialog::Repeat, [] { g_repeatCountX = g_repeatCountY = 1; });
    m_window.On(Dialog::Setup, [&] {
        restoredCount = m_view.m_stitchCount;
        g_setupAction = SETUP_EXIT;
    });
    Load(path);
    EXPECT_TRUE(m_window.messages.empty());
    EXPECT_EQ(arrangedCount, 4 * 3 + 1 + 3);
    EXPECT_EQ(restoredCount, 5);
    ASSERT_TRUE(WaitForWorkEnds(1));
    const Bytes received = m_sim->received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(Bytes(received.begin() + 1, received.end()), ModelRun(arrangedCopy));
    const Bytes restored = ReadWholeFile(path);
    ASSERT_EQ(restored.size(), original.size());
    EXPECT_TRUE(std::equal(restored.begin() + 512, restored.end(), original.begin() + 512));
}

TEST_F(RunControlTest, HangUpMidRunEndsTheRunWithTheErrorDialog) {
    machinesim::Options options;
    options.hangUpAfter = 5;
    Connect(options);
    m_window.Setup(SETUP_SEND);
    Load(Write("star.dst", SequinDst()));
    EXPECT_EQ(m_window.Count(Dialog::CommError), 1);
    ASSERT_EQ(m_window.commErrorTexts.size(), 1u);
    EXPECT_EQ(m_window.commErrorTexts[0],
              "380|The line to the machine was lost.|Press the 'Rester' key.");
    EXPECT_EQ(m_window.Count(Dialog::Setup), 2);
    EXPECT_EQ(m_window.Count(Dialog::WorkEnd), 0);
    EXPECT_LE(m_sim->state().runPackets, 6);
    EXPECT_EQ(m_window.machineStates,
              (std::vector<MachineState>{MachineState::Connected, MachineState::LineLost}));
}

TEST_F(RunControlTest, SendWithUnitOneSizedNoneSaysWhatItWillDo) {
    Connect();
    m_window.On(Dialog::Preferences, [] { g_unitSize[0] = SIZE_NONE; });
    m_window.Setup(SETUP_SEND).Setup(SETUP_SEND);
    m_window.answers = {false, true};
    Load(Write("line.dat", CompiledBuilder().Origin().Move(100, 0).Move(100, 0).End().Data()));
    ASSERT_EQ(m_window.questions.size(), 2u);
    EXPECT_NE(m_window.questions[0].find("Unit 1 is set to None"), std::string::npos);
    // No: nothing was sent; Yes: the run went out.
    EXPECT_EQ(m_sim->state().settingsBlocks, 1);
    EXPECT_EQ(m_window.Count(Dialog::WorkEnd), 1);
}

TEST_F(RunControlTest, NothingOpensWithoutAReadyMachineOrAChosenFile) {
    Connect();
    m_view.m_bMachineReady = 0;
    Load(Write("box.dat", BoxDesign()));
    EXPECT_EQ(m_window.filesChosen, 0);
    m_view.m_bMachineReady = 1;
    Load("");
    EXPECT_EQ(m_window.filesChosen, 1);
    EXPECT_TRUE(m_window.shown.empty());
    EXPECT_EQ(g_startupState, 2);
}

// A real DSB file loads and runs; one that ends without its end code is
// loaded only when the operator says so.
TEST_F(RunControlTest, RealDsbFileLoadsAndAnUnterminatedOneIsAskedAbout) {
    Connect();
    const std::string path = Write("Star.DSB", ReadWholeFile(SAMPLES_DIR "/Star.DSB"));
    m_window.Setup(SETUP_SEND);
    Load(path);
    EXPECT_EQ(m_window.Count(Dialog::WorkEnd), 1);
    EXPECT_EQ(m_sim->state().settingsBlocks, 1);

    DstBuilder dst;
    dst.SequinModeToggle();
    for (int i = 0; i < 10; ++i)
        dst.SequinDrop(5, 5);
    const std::string open = Write("open.dst", dst.Data());
    Load(open);
    ASSERT_EQ(m_window.questions.size(), 1u);
    EXPECT_NE(m_window.questions[0].find("end code"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(open), dst.Data()); // No: nothing changed
    m_window.answers.push_back(true);
    Load(open);
    EXPECT_EQ(m_window.questions.size(), 2u);
    EXPECT_EQ(m_window.Count(Dialog::Setup), 2);
    EXPECT_NE(ReadWholeFile(open), dst.Data());
}

// A design on read-only media is worked, but its settings are not stored.
TEST_F(RunControlTest, ReadOnlyDesignIsSentButNotRewritten) {
    Connect();
    const Bytes original = BoxDesign();
    const std::string path = Write("box.dat", original);
    InjectReadOnlyMediaForTesting(EROFS);
    m_window.On(Dialog::Setup, [] {
        g_tSensor = 0;
        g_setupAction = SETUP_SEND;
    });
    Load(path);
    InjectReadOnlyMediaForTesting(0);
    ASSERT_FALSE(m_window.messages.empty());
    EXPECT_NE(m_window.messages[0].find("read-only"), std::string::npos) << m_window.messages[0];
    EXPECT_EQ(m_window.Count(Dialog::WorkEnd), 1);
    EXPECT_EQ(ReadWholeFile(path), original);
}

// A run aborted after 20 packets is resumed by a program started again: the
// question proposes what the machine confirmed, and the resumed transfer is
// the bytes `tessaro-cli packets --from N` gives.
TEST_F(RunControlTest, AbortedRunIsResumedAfterARestart) {
    machinesim::Options stops;
    stops.stopReadyAfter = 20;
    Connect(stops);
    const std::string path = Write("star.dst", SequinDst());
    m_window.Setup(SETUP_SEND);
    m_window.abortOnNotice = true;
    Load(path);
    ASSERT_EQ(m_sim->state().runPackets, 20);
    m_machine.CloseMachinePort();

    // The program starts again, on a machine that runs to the end.
    Connect();
    TestRunWindow window(m_view, m_machine);
    CRunControl restarted(window, m_view, m_machine);
    window.chosenFile = path;
    window.Setup(SETUP_SEND);
    window.onResume = [](const ResumePoint& point, const std::function<void(std::int32_t)>& mark) {
        // One forward: sequin 20 went out before the machine fell silent.
        mark(point.ProposedResumeAfter() + 1);
        g_resumeChoice = RESUME_CONTINUE;
        g_resumeAfter = point.ProposedResumeAfter() + 1;
    };
    restarted.OnDesignLoad();
    ASSERT_EQ(window.resumePoints.size(), 1u);
    EXPECT_EQ(window.resumePoints[0].ProposedResumeAfter(), 19);
    EXPECT_EQ(window.Count(Dialog::WorkEnd), 1);
    ASSERT_TRUE(WaitForWorkEnds(1));

    const Bytes expected = ResumedAfter(ModelRun(path), 20);
    const Bytes received = m_sim->received();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(Bytes(received.begin() + 1, received.end()), expected);

    // Finished: the next SEND asks nothing.
    window.Setup(SETUP_SEND);
    restarted.OnDesignLoad();
    EXPECT_EQ(window.resumePoints.size(), 1u);
}

TEST(RunProgressText, SaysWhereTheRunStandsAndTheTimeLeftOnceKnown) {
    using namespace std::chrono_literals;
    struct Case {
        std::int32_t sequin, total;
        int block, unit;
        std::optional<std::chrono::seconds> left;
        const char* text;
    };
    const Case cases[] = {
        {120, 2000, 2, 3, 250s,
         "Sequin 120 of 2000 (6 %), colour block 2, unit 3, about 4 min 10 s left"},
        {5, 10, 1, 1, 42s, "Sequin 5 of 10 (50 %), colour block 1, unit 1, about 42 s left"},
        {0, 0, 1, 1, std::nullopt, "Sequin 0 of 0 (0 %), colour block 1, unit 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRunControl::RunProgressText(c.sequin, c.total, c.block, c.unit, c.left), c.text);
}

// With Colour-Stop on, a machine silent after a colour change is stopped
// for the operator, and the notice says so instead of raising the alarm.
TEST_F(RunControlTest, StopAtAColourChangeIsExplainedNotAlarmed) {
    const std::string path = Write("star.dst", SequinDst());
    // Where the colour change with movement falls in the run.
    machinesim::Options options;
    {
        WriteWholeFile(m_dir.File("probe.dst"), SequinDst());
        ASSERT_TRUE(CompileDesignInPlace(m_dir.File("probe.dst"), {}).result.ok);
        const Bytes run = ModelRun(m_dir.File("probe.dst"));
        int at = 0;
        for (std::size_t i = 19; i + 7 <= run.size() && at == 0; i += 7)
            if ((run[i + 5] & 0x30) == 0x10)
                at = static_cast<int>(i - 19) / 7 + 1;
        ASSERT_GT(at, 0);
        options.stopReadyAfter = at;
    }
    Connect(options);
    m_window.On(Dialog::Setup, [] {
        g_colorStop = 1;
        g_setupAction = SETUP_SEND;
    });
    m_window.abortOnNotice = true;
    Load(path);
    ASSERT_FALSE(m_window.notices.empty());
    EXPECT_NE(m_window.notices.front().find("stopped at a colour change (unit 2)"),
              std::string::npos)
        << m_window.notices.front();
}

// A frame movement the machine is slow to finish gets the notice after a
// few seconds, with a way to stop waiting that brings the set-up dialog back.
TEST_F(RunControlTest, LongFrameMovementShowsTheNoticeAndCanBeLeft) {
    machinesim::Options options;
    options.noAck = true;
    Connect(options);
    m_window.Setup(SETUP_MIDDLE);
    m_window.abortOnNotice = true;
    Load(Write("box.dat", BoxDesign()));
    ASSERT_FALSE(m_window.notices.empty());
    EXPECT_NE(m_window.notices.front().find("moving the frame"), std::string::npos);
    EXPECT_EQ(m_window.Count(Dialog::CommError), 0);
    EXPECT_EQ(m_window.Count(Dialog::Setup), 2);
    EXPECT_NE(std::find(m_window.statusTexts.begin(), m_window.statusTexts.end(),
                        "The frame goes to its reference position\u2026"),
              m_window.statusTexts.end());
}

// However the last run ended, the next settings block counts the whole
// transfer it opens, as the first one did.
class SettingsBlockCountTest : public RunControlTest, public ::testing::WithParamInterface<int> {};

TEST_P(SettingsBlockCountTest, CountsTheWholeTransferAfterAnEarlyEnd) {
    machinesim::Options options;
    const int how = GetParam();
    if (how == 0)
        options.stopReadyAfter = 5; // aborted by the operator
    else
        options.hangUpAfter = how == 1 ? 5 : 0; // the line lost mid-run, or at once
    Connect(options);
    MachineSim next;
    std::string error;
    ASSERT_TRUE(next.start(error)) << error;
    m_window.On(Dialog::CommError, [&] { setenv("TESSARO_PORT", next.slavePath().c_str(), 1); });
    m_window.abortOnNotice = how == 0;
    m_window.Setup(SETUP_SEND).Setup(SETUP_SEND);
    const std::string path = Write("star.dst", SequinDst());
    Load(path);
    const Bytes full = ModelRun(path);
    ASSERT_GT(full.size(), 19u);
    const int moves = full[15] | full[16] << 8;
    std::vector<int> counts = SettingsBlockCounts();
    for (const machinesim::Event& event : next.state().events)
        if (event.kind == machinesim::Event::Kind::SettingsBlock)
            counts.push_back(event.bytes[15] | event.bytes[16] << 8);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0], moves);
    EXPECT_EQ(counts[1], moves);
}

INSTANTIATE_TEST_SUITE_P(AbortedOrLineLost, SettingsBlockCountTest, ::testing::Values(0, 1, 2));

// When the machine goes quiet, the screen shows at once what was sent.
TEST_F(RunControlTest, SilentMachineFindsTheScreenCaughtUp) {
    machinesim::Options options;
    options.stopReadyAfter = 40;
    Connect(options);
    m_window.Setup(SETUP_SEND);
    m_window.abortOnNotice = true;
    Load(Write("star.dst", SequinDst()));
    ASSERT_FALSE(m_window.notices.empty());
    EXPECT_NE(m_window.notices.front().find("40 of"), std::string::npos);
    // The status bar said 39 marks (the end packet is not drawn) before the notice.
    const auto caughtUp = std::find_if(
        m_window.statusTexts.begin(), m_window.statusTexts.end(), [](const std::string& text) {
            return text.find("Stitch count:    40") != std::string::npos;
        });
    EXPECT_NE(caughtUp, m_window.statusTexts.end());
}

// Each run starts from the preview's grey marks, not over the last run's.
TEST_F(RunControlTest, EveryRunStartsFromThePreview) {
    machinesim::Options options;
    options.stopReadyAfter = 20;
    Connect(options);
    Bytes preview;
    std::vector<Bytes> runStarts;
    m_window.On(Dialog::Setup, [&] {
        preview = Pixels(m_window.ViewImage());
        g_setupAction = SETUP_SEND;
    });
    m_window.Setup(SETUP_SEND);
    m_window.abortOnNotice = true;
    int refreshes = 0;
    m_window.onRefreshNow = [&](const platform::ViewCanvas& image) {
        ++refreshes;
        if (g_setupAction == SETUP_SEND)
            runStarts.push_back(Pixels(image));
    };
    Load(Write("star.dst", SequinDst()));
    ASSERT_GE(runStarts.size(), 2u)
        << refreshes << " refreshes, " << m_window.notices.size() << " notices";
    // The first run and the second (after the resume question) start from it.
    EXPECT_EQ(runStarts.front(), preview);
    EXPECT_EQ(runStarts.back(), preview);
    EXPECT_GT(refreshes, 0);
}

// The scenarios of the run control, played through the window-free test
// window; the test at the real window plays the same table.
class RunScenarioTest : public RunControlTest,
                        public ::testing::WithParamInterface<runtest::RunScenario> {};

Dialog DialogOf(runtest::RunDialog dialog) {
    switch (dialog) {
    case runtest::RunDialog::Preferences:
        return Dialog::Preferences;
    case runtest::RunDialog::Setup:
        return Dialog::Setup;
    case runtest::RunDialog::Repeat:
        return Dialog::Repeat;
    case runtest::RunDialog::WorkEnd:
        return Dialog::WorkEnd;
    case runtest::RunDialog::CommError:
        break;
    }
    return Dialog::CommError;
}

std::int32_t ActionOf(runtest::SetupAnswer::Button button) {
    using Button = runtest::SetupAnswer::Button;
    switch (button) {
    case Button::Send:
        return SETUP_SEND;
    case Button::Edge:
        return SETUP_EDGE;
    case Button::Middle:
        return SETUP_MIDDLE;
    case Button::Trace:
        return SETUP_TRACE;
    case Button::Exit:
        break;
    }
    return SETUP_EXIT;
}

TEST_P(RunScenarioTest, PlaysAsWritten) {
    const runtest::RunScenario& scenario = GetParam();
    Connect(scenario.machine);
    for (const runtest::SetupAnswer& answer : scenario.setup)
        m_window.On(Dialog::Setup, [answer] {
            if (answer.simulation)
                g_simulation = 1;
            g_setupAction = ActionOf(answer.button);
        });
    for (bool again : scenario.runAgain)
        m_window.On(Dialog::WorkEnd, [again] { g_stopChoice = again ? STOP_RUN_AGAIN : STOP_END; });
    m_window.abortOnNotice = scenario.abortAtNotice;
    Load(Write("design.dat", scenario.design));

    const std::size_t size = scenario.received.size();
    EXPECT_TRUE(
        m_sim->waitFor([size](const SimState& s) { return s.received.size() >= size; }, 5s));
    EXPECT_EQ(m_sim->received(), scenario.received);
    std::vector<Dialog> dialogs;
    for (runtest::RunDialog dialog : scenario.dialogs)
        dialogs.push_back(DialogOf(dialog));
    EXPECT_EQ(m_window.shown, dialogs);
    ASSERT_EQ(static_cast<int>(m_window.messages.size()), scenario.operatorMessages);
    if (!scenario.messageHas.empty()) {
        EXPECT_NE(m_window.messages[0].find(scenario.messageHas), std::string::npos)
            << m_window.messages[0];
    }
    if (!scenario.noticeHas.empty()) {
        ASSERT_FALSE(m_window.notices.empty());
        EXPECT_NE(m_window.notices[0].find(scenario.noticeHas), std::string::npos)
            << m_window.notices[0];
    }
    if (!scenario.machineState.empty()) {
        ASSERT_FALSE(m_window.machineStates.empty());
        EXPECT_EQ(MachineStateText(m_window.machineStates.back()), scenario.machineState);
    }
    if (scenario.marks >= 0) {
        EXPECT_EQ(m_view.m_stitchCount, scenario.marks);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RunScenarioTest, ::testing::ValuesIn(runtest::RunScenarios()),
                         [](const auto& info) { return info.param.name; });

} // namespace
