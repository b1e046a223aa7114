/*
 * Brings up one application object for the whole test program and lets tests drive its event loop
 * by hand, since no main loop runs here. A global environment points the configuration and port
 * variables at test values, starts the toolkit and waits for the start-up state to reach 0. The
 * waiting helpers all alternate a toolkit yield with a 2 ms sleep, and the fixture resets the
 * shared run state around each test.
 */
#include "ShellGuiSupport.h"

#include "platform/dialog/DialogBase.h"
#include "run/RunSettings.h"
#include "scratch/ScratchFolder.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <cstdlib>
#include <memory>
#include <thread>

namespace shelltest {

namespace {

std::string g_configHome;
std::unique_ptr<ScratchFolder> g_scratch;

class ShellEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_scratch = std::make_unique<ScratchFolder>("tessaro-shell-test");
        ASSERT_TRUE(g_scratch->Ok()) << g_scratch->Error();
        g_configHome = g_scratch->Path();
        // Set before the application object exists, so that everything it reads from the
        // environment already sees the test values.
        setenv("XDG_CONFIG_HOME", g_configHome.c_str(), 1);
        setenv("XDG_STATE_HOME", g_configHome.c_str(), 1);
        setenv("TESSARO_PORT", NO_MACHINE, 1);
        wxApp::SetInstance(new CTessaroApp);
        // Static storage keeps the arguments valid after SetUp returns, while the toolkit may
        // still refer to them.
        static int argc = 1;
        static char name[] = "shell_window_test";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(wxEntryStart(argc, argv));
        ASSERT_TRUE(wxTheApp->CallOnInit());
        // The first paint runs the start-up check against no machine.
        ASSERT_TRUE(WaitUntil([] { return g_startupState == 0; }));
    }
    void TearDown() override {
        // A command still queued by the toolkit must not open a dialog that
        // nobody answers while the program winds down.
        ScopedModalHook closeAnyDialog([](DialogBase& dialog) { dialog.PressEscape(); });
        if (CMainFrame* frame = TheTessaroApp().GetMainFrame())
            frame->Destroy();
        // Destroy only schedules a top-level window for deletion; yielding here lets that happen
        // before the toolkit is shut down.
        Pump(std::chrono::milliseconds(20));
        wxTheApp->OnExit();
        wxEntryCleanup();
        g_scratch.reset();
    }
};

// googletest takes ownership of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

} // namespace

CMainFrame& Frame() {
    return *TheTessaroApp().GetMainFrame();
}

CTessaroView& MainView() {
    return *Frame().GetView();
}

const std::string& ConfigHome() {
    return g_configHome;
}

// The condition is tested before the deadline, so even a zero timeout checks it once.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // With true, a call made while another yield is running returns quietly instead of
        // asserting.
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void Pump(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool HandleQueuedEvents() {
    bool reached = false;
    wxTheApp->CallAfter([&reached] { reached = true; });
    const bool ran = WaitUntil([&reached] { return reached; });
    // What the marker's own turn queued (a paint, say) is handled too.
    wxTheApp->Yield(true);
    return ran;
}

bool WaitForPaint(const platform::CanvasWindow& window, int paintsBefore,
                  std::chrono::milliseconds timeout) {
    // Strictly greater: with 3 paints before, the fourth ends the wait.
    return WaitUntil([&] { return window.PaintCount() > paintsBefore; }, timeout);
}

void ReadyMachineWindowTest::SetUp() {
    ResetRunSettings();
    g_startupState = 0;
    MainView().m_bMachineReady = 1;
}

void ReadyMachineWindowTest::TearDown() {
    MainView().m_bMachineReady = 0;
    ResetRunSettings();
    g_startupState = 0;
}

} // namespace shelltest
