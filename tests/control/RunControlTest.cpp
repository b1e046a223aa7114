// The run control without a window: "Design Load", the set-up loop and its
// actions, driven through the window interface against the machine emulator
// on a pseudo-terminal, with the emulator's byte log compared.
#include "RunControlFixture.h"
#include "TestRunWindow.h"

#include "PlayedScenario.h"
#include "RunModel.h"
#include "RunScenarios.h"
#include "RunTestDesigns.h"
#include "StitchBuilders.h"
#include "TestFiles.h"
#include "control/RunControl.h"
#include "design/CompiledDesign.h"
#include "design/DesignInput.h"
#include "design/DesignReplace.h"
#include "link/MachineProtocol.h"
#include "machine-sim/MachineSim.h"
#include "run/RunSettings.h"
#include "run/RunSettingsBlock.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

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

// The 1-based number of the first colour-change packet in the bytes of a
// run (settings block first); 0 when there is none.
int FirstColourChange(const Bytes& run) {
    for (std::size_t i = 19; i + 7 <= run.size(); i += 7)
        if ((run[i + 5] & 0x30) == 0x10)
            return static_cast<int>(i - 19) / 7 + 1;
    return 0;
}

// The program started again on the line of the one before: a window and a
// run control of its own.
struct RestartedProgram {
    explicit RestartedProgram(CMachinePort& machine, RunRecorder* recorder = nullptr)
        : window(machine), control(window, machine, recorder) {}

    // "Design Load" of `path`; returns when the design is closed.
    void Load(const std::string& path) {
        window.chosenFile = path;
        control.OnDesignLoad();
    }

    TestRunWindow window;
    CRunControl control;
};

class RunControlTest : public controltest::RunControlFixture<TestRunWindow> {
protected:
    // "Design Load" of `path`; returns when the design is closed.
    void Load(const std::string& path) {
        // An empty path plays an operator who leaves the chooser without picking a file.
        m_window.chosenFile = path;
        m_control.OnDesignLoad();
    }

    // star.dst sent to a machine that stops asking after 20 packets, and
    // the run aborted at the wait notice; returns the design's path.
    std::string AbortedAfterTwenty() {
        machinesim::Options stops;
        stops.stopReadyAfter = 20;
        Connect(stops);
        const std::string path = Write("star.dst", SequinDst());
        m_window.Setup(SETUP_SEND);
        m_window.abortOnNotice = true;
        Load(path);
        return path;
    }

    // star.dst sent on a line that hangs up after five packets.
    void SendOnALineLostAfterFive() {
        machinesim::Options options;
        options.hangUpAfter = 5;
        Connect(options);
        m_window.Setup(SETUP_SEND);
        Load(Write("star.dst", SequinDst()));
    }

    // The move count of every settings block the emulator received.
    std::vector<int> SettingsBlockCounts() const {
        // The count is a 16-bit number with the low byte at 15 and the high byte at 16: bytes 0x2C
        // and 0x01 give 44 | 1 << 8 = 300, the shift binding before the or. Needs Connect first,
        // since m_sim is null until then.
        std::vector<int> counts;
        for (const machinesim::Event& event : m_sim->state().events)
            if (event.kind == machinesim::Event::Kind::SettingsBlock)
                counts.push_back(event.bytes[15] | event.bytes[16] << 8);
        return counts;
    }

    // Turns a picture into a byte string that can be kept and compared after the canvas has been
    // drawn over.
    static Bytes Pixels(const platform::ViewCanvas& image) {
        Bytes png;
        std::string error;
        EXPECT_TRUE(image.EncodePng(png, error)) << error;
        return png;
    }

    controltest::TestRunRecorder m_recorder;
    CRunControl m_control{m_window, m_machine, &m_recorder};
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
    EXPECT_EQ(state.runPackets, m_control.StitchCount() + 1);
    // The stitch file's own bytes were kept, and the operator told where.
    ASSERT_EQ(m_window.messages.size(), 1u);
    EXPECT_NE(m_window.messages[0].find("tessaro-originals"), std::string::npos)
        << m_window.messages[0];
    EXPECT_EQ(ReadWholeFile(m_dir.File("tessaro-originals/star.dst")), SequinDst());
    EXPECT_EQ(g_startupState, 2);
    // The title named the design while it was loaded, and is the program's again.
    EXPECT_EQ(m_window.designNames, (std::vector<std::string>{"star.dst", ""}));
    // The status bar's last word on the run was the whole count; the
    // closed design leaves it at its idle text.
    ASSERT_GE(m_window.statusTexts.size(), 2u);
    const std::string& last = m_window.statusTexts[m_window.statusTexts.size() - 2];
    EXPECT_NE(last.find(std::to_string(m_control.StitchCount())), std::string::npos) << last;
    EXPECT_EQ(m_window.statusTexts.back(), "Ready");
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
    // The operator plugs the machine's line in again while the program
    // tells of the lost line.
    m_window.On(Dialog::CommError, [&] { setenv("TESSARO_PORT", next.slavePath().c_str(), 1); });
    m_window.onMessage = [&](const std::string&) {
        setenv("TESSARO_PORT", next.slavePath().c_str(), 1);
    };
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
    // The empty handler uses up the preferences dialog shown at load. Without it the unit change
    // would land there, and the test would not exercise the one opened by SETUP_MACHINE.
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
        arrangedCount = m_control.StitchCount();
        WriteWholeFile(arrangedCopy, ReadWholeFile(path));
        g_setupAction = SETUP_SEND;
    });
    m_window.On(Dialog::WorkEnd, [] { g_stopChoice = STOP_RUN_AGAIN; });
    m_window.Setup(SETUP_REPEAT);
    m_window.On(Dialog::Repeat, [] { g_repeatCountX = g_repeatCountY = 1; });
    m_window.On(Dialog::Setup, [&] {
        restoredCount = m_control.StitchCount();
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

// The last status text a run showed (the set-up loop shows its own after).
std::string LastRunText(const TestRunWindow& window) {
    for (auto it = window.statusTexts.rbegin(); it != window.statusTexts.rend(); ++it)
        if (it->find("Sequin ") != std::string::npos)
            return *it;
    return {};
}

// A line lost mid-run is told in its own words: where the run stopped, how
// to reconnect, and that SEND offers to resume; not the frame-move error.
TEST_F(RunControlTest, HangUpMidRunSaysWhereTheRunStoppedAndHowToGoOn) {
    SendOnALineLostAfterFive();
    EXPECT_EQ(m_window.Count(Dialog::CommError), 0);
    // After the note that the stitch file was compiled.
    ASSERT_EQ(m_window.messages.size(), 2u);
    const std::string& told = m_window.messages[1];
    EXPECT_NE(told.find("The line to the machine was lost at sequin "), std::string::npos) << told;
    EXPECT_NE(told.find("Check the cable"), std::string::npos) << told;
    EXPECT_NE(told.find("SEND: it offers to resume"), std::string::npos) << told;
    EXPECT_EQ(told.find("Rester"), std::string::npos) << told;
    // The time left went with the line.
    EXPECT_EQ(LastRunText(m_window).find("left"), std::string::npos) << LastRunText(m_window);
    EXPECT_EQ(m_window.Count(Dialog::Setup), 2);
    EXPECT_EQ(m_window.Count(Dialog::WorkEnd), 0);
    EXPECT_LE(m_sim->state().runPackets, 6);
    EXPECT_EQ(m_window.machineStates,
              (std::vector<MachineState>{MachineState::Connected, MachineState::LineLost}));
}

// The design here has no colour change, so it can still run and the operator is asked instead of
// refused. The answers are used in order: No brings back the set-up dialog, where the second SEND
// asks again and gets Yes.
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

// A closed design takes its texts with it: the status bar is back to its
// idle text, and a load that fails shows no name of the design before.
TEST_F(RunControlTest, AClosedDesignLeavesNoTextBehind) {
    Connect();
    Load(Write("star.dst", SequinDst()));
    ASSERT_FALSE(m_window.statusTexts.empty());
    EXPECT_EQ(m_window.statusTexts.back(), "Ready");
    EXPECT_EQ(g_designFileName, "");
    const std::size_t before = m_window.statusTexts.size();
    Load(Write("broken.dst", Bytes(100, 0x41)));
    for (std::size_t i = before; i < m_window.statusTexts.size(); ++i)
        EXPECT_EQ(m_window.statusTexts[i].find("star.dst"), std::string::npos)
            << m_window.statusTexts[i];
    EXPECT_EQ(m_window.statusTexts.back(), "Ready");
}

TEST_F(RunControlTest, NothingOpensWithoutAReadyMachineOrAChosenFile) {
    Connect();
    m_window.machineReady = false;
    Load(Write("box.dat", BoxDesign()));
    EXPECT_EQ(m_window.filesChosen, 0);
    m_window.machineReady = true;
    Load("");
    EXPECT_EQ(m_window.filesChosen, 1);
    EXPECT_TRUE(m_window.shown.empty());
    EXPECT_EQ(g_startupState, 2);
}

// A real DSB file loads and runs; one that ends without its end code is
// loaded only when the operator says so.
TEST_F(RunControlTest, RealDsbFileLoadsAndAnUnterminatedOneIsAskedAbout) {
    Connect();
    // The sample is copied because loading may rewrite the file it is given.
    const std::string path = Write("Star.DSB", ReadWholeFile(SAMPLES_DIR "/Star.DSB"));
    m_window.Setup(SETUP_SEND);
    Load(path);
    EXPECT_EQ(m_window.Count(Dialog::WorkEnd), 1);
    EXPECT_EQ(m_sim->state().settingsBlocks, 1);

    DstBuilder dst;
    // Valid stitches without a closing end code, the case that needs the operator's word.
    dst.SequinModeToggle();
    for (int i = 0; i < 10; ++i)
        dst.SequinDrop(5, 5);
    const std::string open = Write("open.dst", dst.Data());
    Load(open);
    // No answer was queued, which counts as No, so the file must still be as written.
    ASSERT_EQ(m_window.questions.size(), 1u);
    EXPECT_NE(m_window.questions[0].find("end code"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(open), dst.Data()); // No: nothing changed
    m_window.answers.push_back(true);
    Load(open);
    EXPECT_EQ(m_window.questions.size(), 2u);
    // The window's counts run on over all three loads: one set-up dialog for the DSB file, none
    // for the refused load, one for the accepted one.
    EXPECT_EQ(m_window.Count(Dialog::Setup), 2);
    // Accepting the file lets it be compiled in place, so its bytes change.
    EXPECT_NE(ReadWholeFile(open), dst.Data());
}

// What a load tells the operator about the file: no sequin drop at all is
// refused without a question; an unterminated file is asked about once and
// not described again; a .dsb file read as DST and a move count beyond the
// settings block's 16 bits are told.
TEST_F(RunControlTest, LoadSaysWhatTheFileIsOnceAndOnlyWhenItMatters) {
    const auto toldAbout = [this](const std::string& words) {
        for (const std::string& message : m_window.messages)
            if (message.find(words) != std::string::npos)
                return true;
        return false;
    };
    const std::string line = "two jackets, gold sequins on the back\n";
    Bytes text;
    while (text.size() < 700)
        text.insert(text.end(), line.begin(), line.end());
    Load(Write("notes.dst", text));
    EXPECT_TRUE(m_window.questions.empty());
    EXPECT_TRUE(toldAbout("not a sequin design"));
    EXPECT_EQ(m_window.Count(Dialog::Setup), 0);

    DstBuilder open;
    open.SequinModeToggle().SequinDrop(5, 5).SequinDrop(5, 5);
    m_window.messages.clear();
    m_window.answers.push_back(true);
    Load(Write("open.dst", open.Data()));
    EXPECT_EQ(m_window.questions.size(), 1u);
    EXPECT_EQ(m_window.Count(Dialog::Setup), 1);
    EXPECT_FALSE(toldAbout("last whole record")) << "the question said it already";

    m_window.messages.clear();
    Load(Write("jacket.dsb", SequinDst()));
    EXPECT_TRUE(toldAbout("read as DST although its name ends in .dsb"));
    m_window.messages.clear();
    Load(Write("jacket.dst", SequinDst()));
    EXPECT_FALSE(toldAbout("read as DST"));

    DstBuilder many;
    many.SequinModeToggle().SequinDrop(0, 0);
    for (int i = 0; i < 65539; ++i)
        many.SequinDrop(i % 2 ? 1 : -1, 0);
    m_window.messages.clear();
    Load(Write("many.dst", many.End().Data()));
    EXPECT_TRUE(toldAbout("65540 move packets")) << "65539 drops and the end packet";
    EXPECT_TRUE(toldAbout("low 16 bits"));
}

// A design on read-only media is worked, but its settings are not stored.
TEST_F(RunControlTest, ReadOnlyDesignIsSentButNotRewritten) {
    Connect();
    const Bytes original = BoxDesign();
    const std::string path = Write("box.dat", original);
    InjectReadOnlyMediaForTesting(EROFS);
    m_window.On(Dialog::Setup, [] {
        // Gives the exit something to store; without a changed setting an untouched file would
        // prove little.
        g_tSensor = 0;
        g_setupAction = SETUP_SEND;
    });
    Load(path);
    // Cleared straight after Load and before the first ASSERT, which could leave the test early
    // and let the injected error reach later tests.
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
    const std::string path = AbortedAfterTwenty();
    ASSERT_EQ(m_sim->state().runPackets, 20);
    m_machine.CloseMachinePort();

    // The program starts again, on a machine that runs to the end.
    Connect();
    RestartedProgram restarted(m_machine);
    TestRunWindow& window = restarted.window;
    window.Setup(SETUP_SEND);
    window.onResume = [](const ResumePoint& point, const std::function<void(std::int32_t)>& mark) {
        // One forward: sequin 20 went out before the machine fell silent.
        mark(point.ProposedResumeAfter() + 1);
        return ResumeAnswer{ResumeAnswer::Choice::Resume, point.ProposedResumeAfter() + 1};
    };
    restarted.Load(path);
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
    restarted.Load(path);
    EXPECT_EQ(window.resumePoints.size(), 1u);
}

// The wait notice and the status bar count the same sequins, in the full
// run's numbering, in a run from the start and in a resumed one (whose own
// transfer starts with colour changes that are no sequins).
TEST_F(RunControlTest, TheNoticeAndTheStatusBarCountTheSameSequins) {
    // The numbers of the "N of M" that stands before `tail` (empty: the
    // first one in the text); -1, -1 when there is none. (No std::regex:
    // GCC 12 warns falsely inside it in the sanitizer build.)
    const auto counted = [](const std::string& text, const std::string& tail) {
        const std::size_t end = text.find(tail);
        const std::size_t of = tail.empty() ? text.find(" of ") : text.rfind(" of ", end);
        if (end == std::string::npos || of == std::string::npos || of == 0 ||
            !std::isdigit(static_cast<unsigned char>(text[of - 1]))) {
            ADD_FAILURE() << "no count in: " << text;
            return std::make_pair(-1, -1);
        }
        std::size_t start = of;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1])))
            --start;
        return std::make_pair(std::stoi(text.substr(start, of - start)),
                              std::stoi(text.substr(of + 4)));
    };
    const std::string path = AbortedAfterTwenty();
    ASSERT_FALSE(m_window.notices.empty());
    const auto first = counted(m_window.notices.back(), " sequins sent");
    EXPECT_EQ(first.first, 20);
    EXPECT_EQ(counted(LastRunText(m_window), ""), first);
    m_machine.CloseMachinePort();

    machinesim::Options stops;
    stops.stopReadyAfter = 10;
    Connect(stops);
    RestartedProgram restarted(m_machine);
    TestRunWindow& window = restarted.window;
    window.Setup(SETUP_SEND);
    window.abortOnNotice = true;
    window.onResume = [](const ResumePoint&, const std::function<void(std::int32_t)>&) {
        return ResumeAnswer{ResumeAnswer::Choice::Resume, 20};
    };
    restarted.Load(path);
    ASSERT_FALSE(window.notices.empty());
    const auto resumed = counted(window.notices.back(), " sequins sent");
    EXPECT_GT(resumed.first, 20) << "counted from sequin 20 on, not from the transfer's start";
    EXPECT_LE(resumed.first, 30);
    EXPECT_EQ(resumed.second, first.second);
    EXPECT_EQ(counted(LastRunText(window), ""), resumed);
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
        options.stopReadyAfter = FirstColourChange(ModelRun(m_dir.File("probe.dst")));
        ASSERT_GT(options.stopReadyAfter, 0);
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

// The window handles its events from the start of every frame-move wait,
// not only once the notice comes after a few seconds.
TEST_F(RunControlTest, TheWindowAnswersWhileTheFrameMoves) {
    machinesim::Options options;
    options.homeDelay = std::chrono::milliseconds(500);
    Connect(options);
    m_window.Setup(SETUP_MIDDLE);
    Load(Write("box.dat", BoxDesign()));
    EXPECT_TRUE(m_window.notices.empty()) << "the move took less than the notice's time";
    EXPECT_GE(m_window.keepAlivesBeforeNotice, 1);
}

// "Stop waiting" leaves a frame that may still be moving: the pane says so,
// and SEND to a machine that does not answer yet says it is still moving
// instead of blaming the cable.
TEST_F(RunControlTest, AFrameLeftMovingIsNotTakenForALostMachine) {
    machinesim::Options options;
    options.noAck = true;
    options.status = machinesim::StatusReply::Silent;
    Connect(options);
    m_window.Setup(SETUP_MIDDLE).Setup(SETUP_SEND);
    m_window.abortOnNotice = true;
    Load(Write("box.dat", BoxDesign()));
    ASSERT_FALSE(m_window.notices.empty());
    ASSERT_FALSE(m_window.machineStates.empty());
    EXPECT_EQ(m_window.machineStates.back(), MachineState::FrameMoving);
    ASSERT_FALSE(m_window.messages.empty());
    const std::string& told = m_window.messages.back();
    EXPECT_NE(told.find("still finishing a frame movement"), std::string::npos) << told;
    EXPECT_EQ(told.find("cable"), std::string::npos) << told;
    EXPECT_EQ(m_sim->state().settingsBlocks, 0);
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
    // The operator plugs the machine's line in again while the program
    // tells of the lost line.
    m_window.On(Dialog::CommError, [&] { setenv("TESSARO_PORT", next.slavePath().c_str(), 1); });
    m_window.onMessage = [&](const std::string&) {
        setenv("TESSARO_PORT", next.slavePath().c_str(), 1);
    };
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
        // Taken while the first set-up dialog is open: the preview is drawn and no run has marked
        // it yet. It is kept as encoded bytes because the run draws on the same image.
        preview = Pixels(m_window.ViewImage());
        g_setupAction = SETUP_SEND;
    });
    m_window.Setup(SETUP_SEND);
    m_window.abortOnNotice = true;
    int refreshes = 0;
    m_window.onRefreshNow = [&](const platform::ViewCanvas& image) {
        ++refreshes;
        // Keeps refreshes made while SEND is the chosen action. front() is the first of these and
        // back() the last, so the check on the second run relies on its start being the final
        // forced refresh; another one later in a run would change what back() holds.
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

// What the production record hears of a run: SequinDst has 62 sequins
// (30, 20 and 12) in three colour blocks.
TEST_F(RunControlTest, TheRecordHearsOfEachRunAndHowItEnded) {
    Connect();
    const std::string path = Write("star.dst", SequinDst());
    m_window.Setup(SETUP_SEND);
    Load(path);
    EXPECT_EQ(m_recorder.calls,
              (std::vector<std::string>{"start star.dst 62 3 after -", "end completed 62"}));
    ASSERT_EQ(m_recorder.designs.size(), 1u);
    EXPECT_EQ(m_recorder.designs[0].path, path);
    EXPECT_EQ(m_recorder.designs[0].contentHash.size(), 16u);
}

TEST_F(RunControlTest, TheRecordHearsOfAStallTheAbortAndTheResumeThatFollows) {
    const std::string path = AbortedAfterTwenty();
    EXPECT_EQ(m_recorder.calls, (std::vector<std::string>{"start star.dst 62 3 after -", "stall 20",
                                                          "end aborted 20"}));
    m_machine.CloseMachinePort();

    Connect();
    controltest::TestRunRecorder recorder;
    RestartedProgram restarted(m_machine, &recorder);
    TestRunWindow& window = restarted.window;
    window.Setup(SETUP_SEND);
    window.onResume = [](const ResumePoint&, const std::function<void(std::int32_t)>&) {
        return ResumeAnswer{ResumeAnswer::Choice::Resume, 20};
    };
    restarted.Load(path);
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"start star.dst 62 3 after 20", "end completed 62"}));
    ASSERT_EQ(recorder.designs.size(), 1u);
    // The same design, known by its content as well as by its path.
    EXPECT_EQ(recorder.designs[0].contentHash, m_recorder.designs[0].contentHash);
}

TEST_F(RunControlTest, TheRecordHearsOfAColourStopAndALostLine) {
    {
        SendOnALineLostAfterFive();
        ASSERT_EQ(m_recorder.calls.size(), 2u);
        EXPECT_EQ(m_recorder.calls[1].rfind("end line lost ", 0), 0u) << m_recorder.calls[1];
        EXPECT_LE(std::stoi(m_recorder.calls[1].substr(14)), 5);
        m_machine.CloseMachinePort();
    }
    // The machine stops asking at the colour change with movement.
    machinesim::Options options;
    {
        WriteWholeFile(m_dir.File("probe.dst"), SequinDst());
        ASSERT_TRUE(CompileDesignInPlace(m_dir.File("probe.dst"), {}).result.ok);
        options.stopReadyAfter = FirstColourChange(ModelRun(m_dir.File("probe.dst")));
        ASSERT_GT(options.stopReadyAfter, 0);
    }
    Connect(options);
    controltest::TestRunRecorder recorder;
    RestartedProgram restarted(m_machine, &recorder);
    TestRunWindow& window = restarted.window;
    window.On(Dialog::Setup, [] {
        g_colorStop = 1;
        g_setupAction = SETUP_SEND;
    });
    window.abortOnNotice = true;
    restarted.Load(Write("leaf.dst", SequinDst()));
    // At the sequin the notice counted.
    ASSERT_FALSE(window.notices.empty());
    const std::string& notice = window.notices.front();
    const std::size_t of = notice.find(" of 62");
    ASSERT_NE(of, std::string::npos) << notice;
    std::size_t from = of;
    while (from > 0 && std::isdigit(static_cast<unsigned char>(notice[from - 1])))
        --from;
    const std::string at = notice.substr(from, of - from);
    ASSERT_FALSE(at.empty()) << notice;
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"start leaf.dst 62 3 after -",
                                        "colour stop " + at + " unit 2", "end aborted " + at}));
}

// The scenarios of the run control, played through the window-free test
// window; the test at the real window plays the same table.
class RunScenarioTest : public RunControlTest,
                        public ::testing::WithParamInterface<runtest::RunScenario> {};

const runtest::DialogNames<Dialog> DIALOGS{.preferences = Dialog::Preferences,
                                           .setup = Dialog::Setup,
                                           .repeat = Dialog::Repeat,
                                           .workEnd = Dialog::WorkEnd,
                                           .commError = Dialog::CommError};
const runtest::SetupButtons<std::int32_t> ACTIONS{.exit = SETUP_EXIT,
                                                  .send = SETUP_SEND,
                                                  .edge = SETUP_EDGE,
                                                  .middle = SETUP_MIDDLE,
                                                  .trace = SETUP_TRACE};

TEST_P(RunScenarioTest, PlaysAsWritten) {
    const runtest::RunScenario& scenario = GetParam();
    Connect(scenario.machine);
    for (const runtest::SetupAnswer& answer : scenario.setup)
        m_window.On(Dialog::Setup, [answer] {
            if (answer.simulation)
                g_simulation = 1;
            g_setupAction = ACTIONS(answer.button);
        });
    for (bool again : scenario.runAgain)
        m_window.On(Dialog::WorkEnd, [again] { g_stopChoice = again ? STOP_RUN_AGAIN : STOP_END; });
    m_window.abortOnNotice = scenario.abortAtNotice;
    Load(Write("design.dat", scenario.design));

    std::optional<std::string> machineState;
    if (!m_window.machineStates.empty())
        machineState = MachineStateText(m_window.machineStates.back());
    runtest::ExpectPlayedAsWritten(scenario, *m_sim,
                                   runtest::ShownRun<Dialog>{.dialogs = m_window.shown,
                                                             .messages = m_window.messages,
                                                             .notices = m_window.notices,
                                                             .machineState = machineState,
                                                             .marks = m_control.StitchCount()},
                                   DIALOGS);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RunScenarioTest, ::testing::ValuesIn(runtest::RunScenarios()),
                         [](const auto& info) { return info.param.name; });

} // namespace
