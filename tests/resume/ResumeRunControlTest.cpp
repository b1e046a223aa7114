// Where a run stands, as the run control keeps it on disk while it sends to
// the machine emulator: at the moment the machine falls silent, when the
// program is asked to end, when the disk refuses the point or its removal,
// and for a stitch file on read-only media.
#include "RunControlFixture.h"
#include "TestRunWindow.h"

#include "ResumeDiskFaults.h"
#include "StitchBuilders.h"
#include "TestFiles.h"
#include "control/RunControl.h"
#include "design/DesignInput.h"
#include "machine-sim/MachineSim.h"
#include "platform/process/TerminationSignals.h"
#include "run/ResumePoint.h"
#include "run/RunSettings.h"

#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using controltest::Dialog;
using controltest::TestRunWindow;
using machinesim::SimState;

namespace {

constexpr int DROPS = 60;
// The first drop only places the frame where the run starts; each other
// one is a sequin of the run.
constexpr int SEQUINS = DROPS - 1;
// The emulator stops asking for packets after this many.
constexpr int STALL_AT = 37;
// A move time at which the machine takes STALL_AT packets in about 1.5 s:
// the writes on the way (about one a second) fall behind the machine.
constexpr std::chrono::microseconds PACED_MOVE{40000};

// Sixty drops in sequin mode, no colour change: sequin n is packet n.
Bytes SixtySequins() {
    DstBuilder dst;
    dst.SequinModeToggle();
    for (int i = 0; i < DROPS; ++i)
        dst.SequinDrop(i % 2 == 0 ? 6 : -4, 3);
    return dst.End().Data();
}

// The test window, with a look at the run as it goes: `atStatus` runs at
// every status text, `atNotice` when the wait notice is first shown.
class WatchedRunWindow : public TestRunWindow {
public:
    using TestRunWindow::TestRunWindow;
    std::function<void()> atStatus;
    std::function<void()> atNotice;

    void SetStatusBarText(const std::string& text) override {
        TestRunWindow::SetStatusBarText(text);
        if (atStatus)
            atStatus();
    }
    std::unique_ptr<RunWaitNotice> OpenWaitNotice(const std::string& buttonText) override {
        struct Notice : RunWaitNotice {
            std::unique_ptr<RunWaitNotice> inner;
            std::function<void()> first;
            void Show(const std::string& text) override {
                if (first)
                    std::exchange(first, nullptr)();
                inner->Show(text);
            }
            bool Pressed() const override { return inner->Pressed(); }
        };
        auto notice = std::make_unique<Notice>();
        notice->inner = TestRunWindow::OpenWaitNotice(buttonText);
        notice->first = atNotice;
        return notice;
    }
};

class ResumeRunControlTest : public controltest::RunControlFixture<WatchedRunWindow> {
protected:
    void TearDown() override {
        platform::RequestTerminationForTesting(0);
        RunControlFixture::TearDown();
    }

    // A machine that stops after `stopReadyAfter` packets (never when
    // negative); `moveTime` paces the run so that the points written on the
    // way fall behind the one at the stop.
    void Connect(int stopReadyAfter = -1, std::chrono::microseconds moveTime = {},
                 int hangUpAfter = -1) {
        m_machine.CloseMachinePort();
        machinesim::Options options;
        options.stopReadyAfter = stopReadyAfter;
        options.runMoveTime = moveTime;
        options.hangUpAfter = hangUpAfter;
        RunControlFixture::Connect(options);
    }

    void Load(const std::string& path) {
        m_window.chosenFile = path;
        m_control.OnDesignLoad();
    }

    // The point kept for the design at `path` now, read as a restarted
    // program reads it.
    std::optional<ResumePoint> PointOf(const std::string& path) const {
        DesignResult result;
        UniqueFd fd = OpenDesignInput(path, result);
        ResumeKey key;
        if (!result.ok || !MakeResumeKey(path, fd.Get(), key).ok)
            return std::nullopt;
        return ResumeStore(m_dir.File("state/tessaro")).Load(key);
    }

    // Once the machine has taken STALL_AT packets and fallen silent.
    bool Stalled() const { return m_sim->state().runPackets == STALL_AT; }

    int MessagesWith(const std::string& part) const {
        return static_cast<int>(
            std::count_if(m_window.messages.begin(), m_window.messages.end(),
                          [&](const std::string& m) { return m.find(part) != std::string::npos; }));
    }

    CRunControl m_control{m_window, m_machine};
};

// The machine stops at a known sequin: the moment the notice appears, the
// file holds that sequin, written at a stop; no later write is waited for.
TEST_F(ResumeRunControlTest, ThePointIsTrueTheMomentTheNoticeAppears) {
    Connect(STALL_AT, PACED_MOVE);
    const std::string path = m_dir.File("d.dst");
    WriteWholeFile(path, SixtySequins());
    std::optional<ResumePoint> atNotice;
    bool noticed = false;
    m_window.atNotice = [&] {
        noticed = true;
        atNotice = PointOf(path);
    };
    m_window.abortOnNotice = true;
    m_window.Setup(SETUP_SEND);
    Load(path);

    ASSERT_TRUE(noticed);
    ASSERT_TRUE(atNotice) << "no point on disk when the notice appeared";
    ASSERT_GE(m_window.statusTexts.size(), 3u) << "the run went at its pace";
    EXPECT_EQ(atNotice->lastSent, STALL_AT);
    EXPECT_EQ(atNotice->lastConfirmed, STALL_AT - 1);
    EXPECT_EQ(atNotice->sequinCount, SEQUINS);
    EXPECT_EQ(atNotice->stop, ResumeStop::Stall);
    EXPECT_EQ(MessagesWith("could not"), 0);
}

// The line goes in the middle of a paced run: the point is where the run
// stood when it went, not the last one written on the way.
TEST_F(ResumeRunControlTest, ALostLineKeepsTheTruePoint) {
    Connect(-1, PACED_MOVE, STALL_AT);
    const std::string path = m_dir.File("d.dst");
    WriteWholeFile(path, SixtySequins());
    m_window.Setup(SETUP_SEND);
    Load(path);

    ASSERT_EQ(m_sim->state().runPackets, STALL_AT);
    const std::optional<ResumePoint> point = PointOf(path);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->lastSent, STALL_AT);
    EXPECT_EQ(point->stop, ResumeStop::LineLost);
}

// SIGTERM while the machine is silent, before the notice: the run ends,
// and the point says where it stood, as written at a stop.
TEST_F(ResumeRunControlTest, ATerminationSignalEndsTheRunWithTheTruePoint) {
    Connect(STALL_AT);
    const std::string path = m_dir.File("d.dst");
    WriteWholeFile(path, SixtySequins());
    m_window.atStatus = [&] {
        if (Stalled())
            platform::RequestTerminationForTesting(SIGTERM);
    };
    m_window.abortOnNotice = true; // a run that missed the signal still ends
    m_window.Setup(SETUP_SEND);
    Load(path);

    EXPECT_TRUE(m_window.notices.empty()) << "ended before the machine was waited for";
    EXPECT_EQ(m_window.Count(Dialog::WorkEnd), 0);
    const std::optional<ResumePoint> point = PointOf(path);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->lastSent, STALL_AT);
    EXPECT_EQ(point->lastConfirmed, STALL_AT - 1);
    EXPECT_EQ(point->stop, ResumeStop::Signal);
}

// The disk fills while the run goes: the point written at its start is
// removed rather than left to send the operator back there, and the
// operator is told once; the next SEND asks nothing.
TEST_F(ResumeRunControlTest, ADiskThatFillsLeavesNoOlderPointAndSaysSoOnce) {
    Connect(STALL_AT, PACED_MOVE);
    const std::string path = m_dir.File("d.dst");
    WriteWholeFile(path, SixtySequins());
    std::optional<FullDisk> full;
    std::optional<ResumePoint> beforeTheDiskFilled;
    bool filled = false;
    m_window.atStatus = [&] {
        if (!filled && Stalled()) {
            filled = true;
            beforeTheDiskFilled = PointOf(path);
            full.emplace();
        }
    };
    bool pointAtNotice = true;
    m_window.atNotice = [&] { pointAtNotice = PointOf(path).has_value(); };
    m_window.abortOnNotice = true;
    m_window.Setup(SETUP_SEND);
    m_window.On(Dialog::Setup, [&] {
        full.reset();
        g_setupAction = SETUP_EXIT;
    });
    Load(path);

    ASSERT_TRUE(beforeTheDiskFilled) << "the run's first packet is kept at once";
    ASSERT_LT(beforeTheDiskFilled->lastSent, STALL_AT) << "the point on disk lags the machine";
    EXPECT_FALSE(pointAtNotice) << "the older point stayed after a failed write";
    EXPECT_FALSE(PointOf(path));
    EXPECT_EQ(MessagesWith("could not be kept on disk"), 1);

    Connect();
    m_window.atStatus = nullptr;
    m_window.atNotice = nullptr;
    m_window.Setup(SETUP_SEND);
    Load(path);
    EXPECT_TRUE(m_window.resumePoints.empty());
    EXPECT_EQ(m_window.Count(Dialog::WorkEnd), 1);
}

// The state folder turns read-only after a run stopped: the resumed run
// finishes, its point cannot be removed, the operator is told, and the
// finished run is not offered again while the program runs.
TEST_F(ResumeRunControlTest, AFinishedRunWhosePointStaysIsNotOfferedAgain) {
    Connect(STALL_AT);
    const std::string path = m_dir.File("d.dst");
    WriteWholeFile(path, SixtySequins());
    m_window.abortOnNotice = true;
    m_window.Setup(SETUP_SEND);
    Load(path);
    ASSERT_TRUE(PointOf(path));

    ReadOnlyFolder readOnly(m_dir.File("state/tessaro"));
    if (!readOnly.Ok())
        GTEST_SKIP() << "no way to make a folder read-only here";
    Connect();
    m_window.onResume = [](const ResumePoint& point, const std::function<void(std::int32_t)>&) {
        return ResumeAnswer{ResumeAnswer::Choice::Resume, point.lastSent};
    };
    m_window.Setup(SETUP_SEND);
    Load(path);
    ASSERT_EQ(m_window.resumePoints.size(), 1u);
    EXPECT_EQ(m_window.resumePoints[0].lastSent, STALL_AT);
    EXPECT_EQ(m_window.Count(Dialog::WorkEnd), 1);
    EXPECT_EQ(MessagesWith("could not be removed"), 1);
    ASSERT_TRUE(PointOf(path)) << "the read-only folder kept it";

    for (int run = 0; run < 2; ++run) {
        m_window.Setup(SETUP_SEND);
        Load(path);
    }
    EXPECT_EQ(m_window.resumePoints.size(), 1u) << "offered again";
    EXPECT_EQ(m_window.Count(Dialog::WorkEnd), 3);
    EXPECT_EQ(MessagesWith("could not be removed"), 1) << "told once";
}

// A stitch file on read-only media is compiled into a private copy at
// every load; its run is kept under the stitch file's path all the same,
// and resumed.
TEST_F(ResumeRunControlTest, AStitchFileOnReadOnlyMediaIsResumable) {
    ASSERT_EQ(::mkdir(m_dir.File("media").c_str(), 0755), 0);
    const std::string path = m_dir.File("media/d.dst");
    WriteWholeFile(path, SixtySequins());
    ReadOnlyFolder media(m_dir.File("media"));
    if (!media.Ok())
        GTEST_SKIP() << "no way to make a folder read-only here";
    Connect(STALL_AT);
    m_window.abortOnNotice = true;
    m_window.Setup(SETUP_SEND);
    Load(path);
    ASSERT_EQ(ReadWholeFile(path), SixtySequins()) << "the stitch file stays as it is";
    ASSERT_GE(MessagesWith("read-only media"), 1);

    Connect();
    m_window.onResume = [](const ResumePoint& point, const std::function<void(std::int32_t)>&) {
        return ResumeAnswer{ResumeAnswer::Choice::Resume, point.lastSent};
    };
    m_window.Setup(SETUP_SEND);
    Load(path);
    ASSERT_EQ(m_window.resumePoints.size(), 1u) << "the run on read-only media was not kept";
    EXPECT_EQ(m_window.resumePoints[0].lastSent, STALL_AT);
    EXPECT_EQ(m_window.Count(Dialog::WorkEnd), 1);
    ASSERT_TRUE(m_sim->waitFor([](const SimState& s) { return s.workEnds == 1; }, 5s));
    EXPECT_EQ(m_sim->state().drops.size(), static_cast<std::size_t>(SEQUINS - STALL_AT))
        << "the sequins after the point, each once";
}

// Truncates every descriptor of this process that is open on `path`: the
// design as the run control holds it open.
int TruncateOpenCopies(const std::string& path, off_t length) {
    int truncated = 0;
    for (int fd = 0; fd < 1024; ++fd) {
        char link[4096];
        const std::string proc = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
        if (n <= 0)
            continue;
        link[n] = 0;
        if (std::string(link).rfind(path, 0) == 0 && ftruncate(fd, length) == 0)
            ++truncated;
    }
    return truncated;
}

// The packets of a long run are planned as it goes: a design cut short on
// disk after SEND ends the run where the plan stops, said as a fault of the
// design, without CMD_WORK_END.
TEST_F(ResumeRunControlTest, ADesignCutShortWhileSentEndsTheRun) {
    constexpr int MOVES = 3 * 8192;
    constexpr int KEPT = 9000;
    Connect(-1, std::chrono::microseconds{300});
    const std::string path = m_dir.File("long.dat");
    CompiledBuilder design;
    design.Origin();
    for (int i = 0; i < MOVES; ++i)
        design.Move(i % 2 ? 150 : -150, 40);
    WriteWholeFile(path, design.End().Data());
    int truncated = -1;
    m_window.atStatus = [&] {
        if (truncated < 0 && m_sim->state().runPackets > 0)
            truncated = TruncateOpenCopies(path, MOVE_LIST_OFFSET + MOVE_RECORD_SIZE * KEPT);
    };
    m_window.Setup(SETUP_SEND);
    Load(path);

    ASSERT_GT(truncated, 0);
    EXPECT_EQ(MessagesWith("move list ends"), 1);
    EXPECT_EQ(m_sim->state().workEnds, 0);
    EXPECT_GT(m_sim->state().runPackets, 0);
    EXPECT_LT(m_sim->state().runPackets, KEPT);
    // What is on disk now is another design: no point of the run is its.
    EXPECT_FALSE(PointOf(path));
}

} // namespace
