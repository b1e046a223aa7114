// The program's application object on the test display, shared by the gui
// tests: started once per test program with its configuration in a
// temporary folder and no machine attached.
#pragma once

#include "shell/MainFrm.h"
#include "shell/Tessaro.h"
#include "platform/window/CanvasWindow.h"
#include "shell/TessaroView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace shelltest {

CMainFrame& Frame();
CTessaroView& MainView();
// The temporary configuration folder ($XDG_CONFIG_HOME).
const std::string& ConfigHome();

// Lets the toolkit handle events until `done` holds or the time is up.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));
// Lets the toolkit handle events for a while.
void Pump(std::chrono::milliseconds duration);
// Lets the toolkit handle every event queued so far: returns once a marker
// posted behind them has run (false if it never did).
bool HandleQueuedEvents();
// Lets the toolkit handle events until `window` has had a paint beyond
// `paintsBefore` (its PaintCount() earlier).
bool WaitForPaint(const platform::CanvasWindow& window, int paintsBefore,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5));

// A window test that takes the machine as ready: no start-up check runs
// meanwhile (it would find no machine), and the run settings are fresh
// before and after.
class ReadyMachineWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A path that is no serial device: the port does not open.
inline constexpr const char* NO_MACHINE = "/nonexistent/tessaro-port";

} // namespace shelltest
