// The view's start-up paint and Initialize against the machine emulator, and
// the monitor settings file: read at the start-up paint, written by Display
// Setting. The view is 800 x 600 pixels; its image is read back.
#include "ShellGuiSupport.h"

#include "CanvasCounting.h"

#include "dialogs/CommunicatorERROR.h"
#include "dialogs/Designed_INIT.h"
#include "platform/dialog/MessageBox.h"
#include "platform/window/FileOpenDialog.h"
#include "scratch/ScratchFolder.h"
#include "platform/config/ConfigPaths.h"
#include "platform/window/InputBlock.h"
#include "link/MachineProtocol.h"
#include "machine-sim/MachineSim.h"
#include "dialogs/OffsetSet.h"
#include "run/RunSettings.h"
#include "platform/window/ScreenInfo.h"
#include "drawing/ShellPictures.h"
#include "drawing/StartupScreen.h"
#include "document/TessaroDoc.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdlib>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using platform::Rgb;

namespace {

constexpr Rgb GREY{210, 210, 210};
constexpr Rgb YELLOW{225, 225, 0};

// Text rows of the two status lines: (…, -500) and (…, -950) are pixel rows
// 19 and 36, each line DEFAULT_FONT_PIXELS high.
constexpr int LINE1_TOP = 19;
constexpr int LINE2_TOP = 36;

using shelltest::CountInRows;

class StartupCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame =
            new wxFrame(nullptr, wxID_ANY, "view under test", wxPoint(0, 0), wxSize(900, 700));
        auto* panel = new wxPanel(m_frame);
        m_view = new CTessaroView(panel, &m_doc);
        m_view->HoldContents(true); // paints by the toolkit only show the image
        m_view->SetSize(0, 0, 800, 600);
        m_frame->Show();
        ASSERT_TRUE(shelltest::WaitUntil(
            [this] { return m_view->ClientWidth() == 800 && m_view->ClientHeight() == 600; }));
        m_savedStartupState = g_startupState;
        m_savedMonitorType = g_monitorType;
        // The port object is the process's one: a line left open by an
        // earlier test (or a paint of the main window) would keep this
        // view's first paint from opening the emulator's line.
        m_view->CloseMachinePort();
    }
    void TearDown() override {
        m_view->CloseMachinePort();
        m_frame->Destroy();
        shelltest::Pump(10ms);
        g_startupState = m_savedStartupState;
        g_monitorType = m_savedMonitorType;
        setenv("TESSARO_PORT", shelltest::NO_MACHINE, 1);
    }

    void StartMachine(machinesim::StatusReply reply) {
        machinesim::Options options;
        options.status = reply;
        m_sim = std::make_unique<machinesim::MachineSim>(options);
        std::string error;
        ASSERT_TRUE(m_sim->start(error)) << error;
        setenv("TESSARO_PORT", m_sim->slavePath().c_str(), 1);
    }

    int StatusQueries() const { return m_sim->state().statusQueries; }

    // Bytes reach the emulator in the order they were sent: once a marker
    // sent now has arrived, a query the paint had sent would have too.
    void ExpectNothingSentSince(int queries) {
        const int workEnds = m_sim->state().workEnds;
        m_view->SendByte(CMD_WORK_END);
        ASSERT_TRUE(m_sim->waitFor(
            [&](const machinesim::SimState& s) { return s.workEnds == workEnds + 1; }, 5000ms));
        EXPECT_EQ(StatusQueries(), queries);
    }

    // A start-up paint of the whole view.
    void StartupPaint() {
        g_startupState = 1;
        m_view->PaintContents();
    }

    // The program looks at the queue once, a fixed pause after the query. On
    // a loaded machine the emulator's thread may answer later than that, which
    // the program rightly reports as no answer; the operator would ask again,
    // and so does the test, a bounded number of times, until the reply the
    // emulator gives has been seen.
    static constexpr int QUERY_ATTEMPTS = 20;
    void StartupPaintSeeing(std::uint8_t reply) {
        for (int attempt = 0; attempt < QUERY_ATTEMPTS; ++attempt) {
            m_view->m_bMachineReady = 0;
            StartupPaint();
            if (m_view->m_reply == reply)
                return;
        }
    }
    void InitializeSeeing(std::uint8_t reply, std::uint8_t startupState) {
        for (int attempt = 0; attempt < QUERY_ATTEMPTS; ++attempt) {
            m_view->Canvas().Fill(platform::RGB_WHITE);
            m_view->m_bMachineReady = 0;
            g_startupState = startupState;
            m_view->OnInitialize();
            if (m_view->m_reply == reply)
                return;
        }
    }

    void ExpectSplashAt(int x, int y) {
        const platform::ViewCanvas& splash = SplashPicture();
        const auto& image = m_view->Canvas();
        EXPECT_EQ(image.Pixel(x, y), splash.Pixel(0, 0));
        EXPECT_EQ(image.Pixel(x + 100, y + 50), splash.Pixel(100, 50));
        EXPECT_EQ(image.Pixel(x + SPLASH_WIDTH - 1, y + SPLASH_HEIGHT - 1),
                  splash.Pixel(SPLASH_WIDTH - 1, SPLASH_HEIGHT - 1));
        // Nothing of the copied block lands beyond the picture.
        EXPECT_EQ(image.Pixel(x + SPLASH_WIDTH, y + 10), platform::RGB_BLACK);
        EXPECT_EQ(image.Pixel(x + 10, y + SPLASH_HEIGHT), platform::RGB_BLACK);
        EXPECT_EQ(image.Pixel(x - 1, y + 10), platform::RGB_BLACK);
    }

    CTessaroDoc m_doc;
    wxFrame* m_frame = nullptr;
    CTessaroView* m_view = nullptr;
    std::unique_ptr<machinesim::MachineSim> m_sim;
    std::uint8_t m_savedStartupState = 0;
    std::int32_t m_savedMonitorType = 0;
};

TEST_F(StartupCheckTest, ReadyMachineShowsTheSplashAndNoText) {
    StartMachine(machinesim::StatusReply::Ready);
    StartupPaintSeeing(19);

    EXPECT_EQ(m_view->m_plotLeft, 40);
    EXPECT_EQ(m_view->m_plotRight, 680);
    EXPECT_EQ(m_view->m_plotTop, -30);
    EXPECT_EQ(m_view->m_plotBottom, -510);
    ExpectSplashAt(150, 120);
    EXPECT_EQ(CountInRows(m_view->Canvas(), 0, 120, platform::RGB_BLACK), 800 * 120);
    EXPECT_EQ(m_view->m_reply, 19);
    EXPECT_EQ(m_view->m_bMachineReady, 1);
    EXPECT_EQ(g_startupState, 0);
    EXPECT_TRUE(m_sim->lineSettings().isMachineLine()) << m_sim->lineSettings().describe();

    const platform::ScreenSize screen = platform::PrimaryScreenSize();
    EXPECT_EQ(g_screenWidth, screen.width);
    EXPECT_EQ(g_screenHeight, screen.height);
    EXPECT_EQ(g_strResolution, FormatResolution(screen.width, screen.height));

    // State 0: a later paint draws nothing of its own and sends nothing.
    const int queries = StatusQueries();
    m_view->PaintContents();
    EXPECT_EQ(m_view->Canvas().Pixel(400, 300), platform::CanvasWindow::WindowColour());
    EXPECT_EQ(m_view->Canvas().Pixel(5, 5), platform::CanvasWindow::WindowColour());
    ExpectNothingSentSince(queries);
}

// A design named on the command line (the desktop's "Open with") is loaded
// as Design Load does, once the start-up check found the machine ready.
TEST_F(StartupCheckTest, DesignNamedAtStartIsLoadedOnceTheMachineIsReady) {
    StartMachine(machinesim::StatusReply::Ready);
    ScratchFolder folder("tessaro-test");
    ASSERT_TRUE(folder.Ok()) << folder.Error();
    const std::string design = folder.File("Cake_3.dst");
    std::filesystem::copy_file(SAMPLES_DIR "/Cake_3.dst", design);
    int setups = 0;
    std::string loadedName;
    ScopedModalHook dialogs([&](DialogBase& dialog) {
        if (dynamic_cast<CDesigned_INIT*>(&dialog) != nullptr) {
            ++setups;
            loadedName = g_designFileName;
            dialog.PressButton(CDesigned_INIT::IDC_EXIT);
        } else {
            dialog.PressEscape();
        }
    });
    std::vector<std::string> boxes;
    ScopedMessageBoxHook answer([&](const MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return MessageBoxAnswer::Ok;
    });
    platform::ScopedFileDialogHook noChooser([](const platform::FileDialogRequest&) {
        ADD_FAILURE() << "the file dialog opened for a design named at start";
        return std::optional<std::string>();
    });
    m_view->LoadDesignWhenReady(design);
    StartupPaintSeeing(19);
    for (int round = 0; round < 100 && setups == 0; ++round)
        shelltest::HandleQueuedEvents();
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(loadedName, "Cake_3.dst");
    EXPECT_EQ(g_designFileName, "") << "the name goes with the closed design";
}

TEST_F(StartupCheckTest, ProgramMismatchShowsTwoGreyLinesOnEveryPaint) {
    StartMachine(machinesim::StatusReply::Mismatch);
    StartupPaintSeeing(20);

    ExpectSplashAt(150, 120);
    EXPECT_EQ(m_view->m_reply, 20);
    EXPECT_GT(CountInRows(m_view->Canvas(), LINE1_TOP, 16, GREY), 40);
    EXPECT_GT(CountInRows(m_view->Canvas(), LINE2_TOP, 16, GREY), 40);
    EXPECT_EQ(CountInRows(m_view->Canvas(), 0, 120, YELLOW), 0);
    EXPECT_EQ(m_view->m_strStatus, STATUS_MISMATCH_LINE2);
    EXPECT_EQ(g_startupState, 1);
    EXPECT_EQ(m_view->m_bMachineReady, 0);
    // The first line starts 1 mm in, the second 3.8 mm: its background begins at x 14.
    EXPECT_EQ(m_view->Canvas().Pixel(3, LINE1_TOP + 8), platform::RGB_BLACK);

    // Every repaint asks once more.
    const int queries = StatusQueries();
    m_view->PaintContents();
    EXPECT_TRUE(m_sim->waitFor(
        [&](const machinesim::SimState& s) { return s.statusQueries == queries + 1; }, 5000ms));
    EXPECT_EQ(g_startupState, 1);
}

TEST_F(StartupCheckTest, NoReplyShowsTheYellowLineOnceAndAsksNoMore) {
    StartMachine(machinesim::StatusReply::Silent);
    m_view->m_bMachineReady = 1;
    StartupPaint();

    ExpectSplashAt(150, 120);
    EXPECT_EQ(m_view->m_reply, 0);
    EXPECT_GT(CountInRows(m_view->Canvas(), LINE1_TOP, 16, YELLOW), 40);
    EXPECT_EQ(CountInRows(m_view->Canvas(), LINE2_TOP + 1, 16, YELLOW), 0);
    EXPECT_EQ(m_view->m_strStatus, STATUS_NOT_CONNECTED);
    EXPECT_EQ(m_view->m_bMachineReady, 0);
    EXPECT_EQ(g_startupState, 0);

    ASSERT_TRUE(
        m_sim->waitFor([](const machinesim::SimState& s) { return s.statusQueries == 1; }, 5000ms));
    m_view->PaintContents();
    ExpectNothingSentSince(1);
}

TEST_F(StartupCheckTest, StateTwoOnlyBlackensTheView) {
    setenv("TESSARO_PORT", shelltest::NO_MACHINE, 1);
    g_startupState = 2;
    m_view->PaintContents();
    EXPECT_EQ(CountInRows(m_view->Canvas(), 0, 600, platform::RGB_BLACK), 800 * 600);
    EXPECT_EQ(m_view->m_plotBottom, -510);
    EXPECT_EQ(g_startupState, 0);
}

TEST_F(StartupCheckTest, InitializeReportsEachReply) {
    struct Case {
        machinesim::StatusReply reply;
        std::uint8_t expectedReply;
    } cases[] = {{machinesim::StatusReply::Ready, 19},
                 {machinesim::StatusReply::Mismatch, 20},
                 {machinesim::StatusReply::Silent, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.expectedReply));
        StartMachine(c.reply);
        InitializeSeeing(c.expectedReply, 2);
        const auto& image = m_view->Canvas();
        EXPECT_EQ(m_view->m_reply, c.expectedReply);
        if (c.expectedReply == 19) {
            // The top 20 mm (76 pixel rows) turn black, no text, the rest stays.
            EXPECT_EQ(CountInRows(image, 0, 76, platform::RGB_BLACK), 800 * 76);
            EXPECT_EQ(CountInRows(image, 76, 1, platform::RGB_WHITE), 800);
            EXPECT_EQ(m_view->m_bMachineReady, 1);
            EXPECT_EQ(g_startupState, 0);
        } else if (c.expectedReply == 20) {
            EXPECT_GT(CountInRows(image, LINE1_TOP, 16, GREY), 40);
            EXPECT_GT(CountInRows(image, LINE2_TOP, 16, GREY), 40);
            EXPECT_EQ(m_view->m_bMachineReady, 0);
            EXPECT_EQ(g_startupState, 2);
        } else {
            EXPECT_GT(CountInRows(image, LINE1_TOP, 16, YELLOW), 40);
            EXPECT_EQ(m_view->m_strStatus, STATUS_NOT_CONNECTED);
            EXPECT_EQ(m_view->m_bMachineReady, 0);
            EXPECT_EQ(g_startupState, 2);
            EXPECT_EQ(image.Pixel(400, 300), platform::RGB_WHITE);
        }
        m_view->CloseMachinePort();
        m_sim.reset();
    }
}

// Between the two commands the port name is pointed at a second silent
// line: the second query reaches it only if the port was closed and opened
// again.
TEST_F(StartupCheckTest, InitializeTwiceWithoutMachineDrawsTheSameLineAndReopensThePort) {
    StartMachine(machinesim::StatusReply::Silent);
    m_view->Canvas().Fill(platform::RGB_WHITE);
    m_view->OnInitialize();
    const int first = CountInRows(m_view->Canvas(), 0, 600, YELLOW);
    EXPECT_GT(first, 40);
    EXPECT_TRUE(
        m_sim->waitFor([](const machinesim::SimState& s) { return s.statusQueries == 1; }, 5000ms));

    machinesim::Options silent;
    silent.status = machinesim::StatusReply::Silent;
    machinesim::MachineSim next{silent};
    std::string error;
    ASSERT_TRUE(next.start(error)) << error;
    setenv("TESSARO_PORT", next.slavePath().c_str(), 1);
    m_view->OnInitialize();
    EXPECT_EQ(CountInRows(m_view->Canvas(), 0, 600, YELLOW), first);
    EXPECT_TRUE(
        next.waitFor([](const machinesim::SimState& s) { return s.statusQueries == 1; }, 5000ms));
    EXPECT_EQ(m_sim->state().statusQueries, 1);
    m_view->CloseMachinePort();
}

// The port is open on one line; the dialog is closed with each of its
// buttons; afterwards the port must be on the line that the port name now
// names, which only a close and a new open reach. A status query sent from
// inside the dialog and one sent afterwards show which line the port was on;
// the command itself sends nothing.
TEST_F(StartupCheckTest, CommErrorResetsThePortWhicheverButtonClosedTheDialog) {
    const std::vector<std::uint8_t> oneQuery{CMD_STATUS_QUERY};
    for (const int button : {static_cast<int>(CCommunicatorERROR::IDC_RESTART),
                             static_cast<int>(CCommunicatorERROR::IDC_CANCEL_BUTTON)}) {
        SCOPED_TRACE(button);
        StartMachine(machinesim::StatusReply::Silent);
        m_view->OpenMachinePort();
        ASSERT_TRUE(m_view->MachinePort().IsConnected());
        machinesim::Options silent;
        silent.status = machinesim::StatusReply::Silent;
        machinesim::MachineSim next{silent};
        std::string error;
        ASSERT_TRUE(next.start(error)) << error;
        setenv("TESSARO_PORT", next.slavePath().c_str(), 1);

        int dialogs = 0;
        {
            ScopedModalHook hook([&](DialogBase& dialog) {
                ++dialogs;
                EXPECT_EQ(dialog.GetTemplate().templateId, 147);
                // While the dialog is open the port is still on the first
                // line. The query must have arrived before the button resets
                // the port: the close discards what the line has not taken.
                m_view->SendByte(CMD_STATUS_QUERY);
                EXPECT_TRUE(m_sim->waitFor(
                    [](const machinesim::SimState& s) { return s.statusQueries == 1; }, 5000ms));
                dialog.PressButton(button);
            });
            m_view->OnCommError();
        }
        EXPECT_EQ(dialogs, 1);
        EXPECT_TRUE(m_view->MachinePort().IsConnected());
        m_view->SendByte(CMD_STATUS_QUERY);
        EXPECT_TRUE(next.waitFor([](const machinesim::SimState& s) { return s.statusQueries == 1; },
                                 5000ms));
        EXPECT_EQ(m_sim->received(), oneQuery);
        EXPECT_EQ(next.received(), oneQuery);

        platform::EnableWindow(m_view, true);
        m_view->CloseMachinePort();
        m_sim.reset();
    }
}

TEST_F(StartupCheckTest, MonitorTypeIsReadAtTheStartupPaint) {
    setenv("TESSARO_PORT", shelltest::NO_MACHINE, 1);
    const auto path = platform::MonitorSettingsPath();
    struct Case {
        std::vector<std::int32_t> valuesAt512; // empty: the file holds 100 bytes only
        bool exists;
        std::int32_t expected;
    } cases[] = {
        {{2}, true, 2},    {{3}, true, 0}, {{7}, true, 0}, {{-1}, true, -1},
        {{1, 1}, true, 1}, {{}, true, 0},  {{}, false, 0},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(path);
        if (c.exists) {
            std::filesystem::create_directories(path.parent_path());
            std::ofstream file(path, std::ios::binary);
            const std::vector<char> zeros(c.valuesAt512.empty() ? 100 : 512, 0);
            file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
            for (std::int32_t v : c.valuesAt512) {
                const unsigned char bytes[4] = {
                    static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
                file.write(reinterpret_cast<const char*>(bytes), 4);
            }
        }
        g_monitorType = 99;
        StartupPaint();
        EXPECT_EQ(g_monitorType, c.expected) << "case " << (&c - cases);
        // A missing file is created empty.
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    std::filesystem::remove(path);
    g_startupState = 0;
}

TEST_F(StartupCheckTest, DisplaySettingWritesTheMonitorFileWhicheverButtonClosedIt) {
    const auto path = platform::MonitorSettingsPath();
    std::filesystem::remove(path);
    struct Case {
        int pick;
        bool escape;
        std::int32_t before;
        std::int32_t after;
    } cases[] = {{1, false, 0, 1}, {2, true, 0, 0}, {0, false, 2, 0}};
    for (const Case& c : cases) {
        g_monitorType = c.before;
        int dialogs = 0;
        {
            ScopedModalHook hook([&](DialogBase& dialog) {
                ++dialogs;
                EXPECT_EQ(dialog.GetTemplate().templateId, 144);
                dialog.SelectComboItem(COffsetSet::IDC_MONITOR, c.pick);
                if (c.escape)
                    dialog.PressEscape();
                else
                    dialog.PressButton(COffsetSet::IDC_SET);
            });
            m_view->OnDisplaySetting();
        }
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(g_monitorType, c.after);
        std::ifstream file(path, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                               std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), 544u);
        for (std::size_t i = 0; i < 512; ++i)
            ASSERT_EQ(bytes[i], 0) << i;
        for (std::size_t i = 512; i < 544; i += 4) {
            EXPECT_EQ(bytes[i], c.after);
            EXPECT_EQ(bytes[i + 1], 0);
            EXPECT_EQ(bytes[i + 2], 0);
            EXPECT_EQ(bytes[i + 3], 0);
        }
    }
    // No input unblocking, no view disabling here.
    EXPECT_TRUE(m_view->IsThisEnabled());
}

TEST_F(StartupCheckTest, DisplaySettingKeepsTheChoiceWhenTheFileCannotBeWritten) {
    // The configuration folder is taken by a plain file: nothing can be created there.
    const auto blocked = std::filesystem::path(shelltest::ConfigHome()) / "blocked";
    { std::ofstream(blocked) << "x"; }
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    g_monitorType = 0;
    {
        ScopedModalHook hook([](DialogBase& dialog) {
            dialog.SelectComboItem(COffsetSet::IDC_MONITOR, 2);
            dialog.PressButton(COffsetSet::IDC_SET);
        });
        m_view->OnDisplaySetting();
    }
    setenv("XDG_CONFIG_HOME", shelltest::ConfigHome().c_str(), 1);
    EXPECT_EQ(g_monitorType, 2);
    EXPECT_TRUE(std::filesystem::is_regular_file(blocked));
}

TEST(ProgramStart, AFileThatCannotBeOpenedEndsTheProgram) {
    const std::string command = std::string("TESSARO_PORT=") + shelltest::NO_MACHINE + " " +
                                BIN_DIR + "/tessaro /nonexistent/design.dst 2>/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
}

} // namespace
