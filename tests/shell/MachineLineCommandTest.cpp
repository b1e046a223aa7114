// The Machine line command of the view against the machine emulator: a line
// opened from the dialog is asked for the machine at once and kept for the
// next start once the machine answered on it; under --port or TESSARO_PORT
// it serves this session and those still win at the next start; a line that
// cannot serve keeps the dialog open with the whole explanation and the line
// before.
#include "ShellGuiSupport.h"

#include "dialogs/MachineLine.h"
#include "document/TessaroDoc.h"
#include "link/MachinePort.h"
#include "machine-sim/MachineSim.h"
#include "platform/config/ConfigPaths.h"
#include "platform/config/MachineLineFile.h"
#include "platform/dialog/DialogBase.h"
#include "platform/dialog/MessageBox.h"
#include "platform/serial/PortNames.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using D = CMachineLine;

// Each test builds its own frame, document and view and starts with no line chosen anywhere, so
// the default /dev/ttyS0 is in use until the test picks another. The Machine line command runs
// through RunCommand, whose hook plays the operator while the dialog is open. The tests then
// compare three things that must agree: what the dialog showed, what the choice file holds and
// what ResolvePortName answers.
class MachineLineCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_frame =
            new wxFrame(nullptr, wxID_ANY, "view under test", wxPoint(0, 0), wxSize(900, 700));
        auto* panel = new wxPanel(m_frame);
        m_view = new CTessaroView(panel, &m_doc);
        m_view->HoldContents(true);
        m_view->SetSize(0, 0, 800, 600);
        m_frame->Show();
        // A failed ASSERT here ends SetUp and skips the test body, but TearDown still runs, so the
        // frame is destroyed and the port settings are cleared either way.
        ASSERT_TRUE(shelltest::WaitUntil([this] { return m_view->ClientWidth() == 800; }));
        m_view->CloseMachinePort();
        // The variable, the session's device, the remembered device and the choice file can each
        // decide the line. All four are cleared, or a choice left by an earlier test would replace
        // the default that the tests expect to see first.
        unsetenv("TESSARO_PORT");
        platform::SetSessionPortDevice("");
        platform::SetRememberedPortDevice("");
        std::filesystem::remove(platform::MachineLinePath());
    }
    void TearDown() override {
        m_view->CloseMachinePort();
        // The toolkit deletes a destroyed frame later, from its event loop. Pumping here lets the
        // view go while m_doc, which it was given a pointer to, still exists.
        m_frame->Destroy();
        shelltest::Pump(10ms);
        platform::SetSessionPortDevice("");
        platform::SetRememberedPortDevice("");
        std::filesystem::remove(platform::MachineLinePath());
        // The environment belongs to the whole process, so later tests get NO_MACHINE instead of
        // an unset variable or the path of a simulator that is gone.
        setenv("TESSARO_PORT", shelltest::NO_MACHINE, 1);
    }

    // Runs the command with `drive` as the operator; the dialog's result.
    int RunCommand(const std::function<void(DialogBase&)>& drive) {
        // Stays -1 when no dialog opens, which matches neither IDOK nor IDCANCEL.
        int result = -1;
        ScopedModalHook hook([&](DialogBase& live) {
            drive(live);
            // An ASSERT that fails inside `drive` returns only from that function, so a dialog it
            // left open is reported here as well.
            EXPECT_TRUE(live.HasEnded()) << "the dialog was left open";
            result = live.GetResult();
        });
        m_view->OnMachineLine();
        return result;
    }

    // Initialize gives the machine 10 ms to answer; a loaded computer may
    // miss that, and the operator, like the test, presses Open again.
    static void OpenUntilEnded(DialogBase& live, const std::string& path) {
        live.SetEditText(D::IDC_LINE_PATH, path);
        // The loop stops once the dialog ends: if the machine answers on the third press, there is
        // no fourth. After 20 presses without success the dialog is still open and RunCommand's
        // check fails the test.
        for (int attempt = 0; attempt < 20 && live.IsRunning(); ++attempt)
            live.PressButton(D::IDC_OPEN);
    }

    CTessaroDoc m_doc;
    // Released with Destroy, never delete; the panel and the view are its descendants and go with
    // it.
    wxFrame* m_frame = nullptr;
    CTessaroView* m_view = nullptr;
};

TEST_F(MachineLineCommandTest, ChosenLineOpensAtOnceAndIsKeptForTheNextStart) {
    machinesim::MachineSim sim;
    std::string error;
    ASSERT_TRUE(sim.start(error)) << error;
    const int result = RunCommand([&](DialogBase& live) {
        EXPECT_EQ(live.GetControlText(D::IDC_CURRENT), "/dev/ttyS0 (COM1, the default)");
        OpenUntilEnded(live, sim.slavePath());
    });
    EXPECT_EQ(result, IDOK);
    // At least one, not exactly one, because each further press of Open may ask the machine again.
    EXPECT_GE(sim.state().statusQueries, 1);
    EXPECT_TRUE(m_view->MachinePort().IsConnected());
    EXPECT_EQ(m_view->m_bMachineReady, 1);
    EXPECT_EQ(platform::ReadMachineLineChoice(platform::MachineLinePath()), sim.slavePath());
    const platform::PortDevice device = platform::ResolvePortName(MACHINE_PORT_NAME);
    EXPECT_EQ(device.path, sim.slavePath());
    EXPECT_EQ(device.source, platform::PortDeviceSource::Remembered);

    // Opened again, the dialog shows the line as the one chosen here.
    RunCommand([&](DialogBase& live) {
        EXPECT_EQ(live.GetControlText(D::IDC_CURRENT), sim.slavePath() + " (chosen here)");
        EXPECT_EQ(live.GetControlText(D::IDC_EXPLANATION),
                  "The line is open and the machine answered ready.");
        // The second visit only reads the texts, but the dialog must still be ended for
        // RunCommand's check.
        live.PressEscape();
    });
}

TEST_F(MachineLineCommandTest,
       UnderTessaroPortTheChosenLineServesThisSessionAndTheNextStartIsSaid) {
    machinesim::MachineSim inUse;
    machinesim::MachineSim chosen;
    std::string error;
    ASSERT_TRUE(inUse.start(error)) << error;
    ASSERT_TRUE(chosen.start(error)) << error;
    // Set after SetUp has cleared the variable and before the command runs, so the dialog names
    // TESSARO_PORT as the source of the current line.
    setenv("TESSARO_PORT", inUse.slavePath().c_str(), 1);
    std::vector<std::string> boxes;
    ScopedMessageBoxHook answer([&](const MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return MessageBoxAnswer::Ok;
    });
    const int result = RunCommand([&](DialogBase& live) {
        EXPECT_EQ(live.GetControlText(D::IDC_CURRENT), inUse.slavePath() + " (TESSARO_PORT)");
        OpenUntilEnded(live, chosen.slavePath());
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_GE(chosen.state().statusQueries, 1) << "the chosen line was opened and asked";
    EXPECT_EQ(m_view->m_bMachineReady, 1);
    // The file keeps the line for the next start, while the source Session below is what lets it
    // win over TESSARO_PORT now. Without the variable, the same choice resolves as Remembered.
    EXPECT_EQ(platform::ReadMachineLineChoice(platform::MachineLinePath()), chosen.slavePath());
    const platform::PortDevice device = platform::ResolvePortName(MACHINE_PORT_NAME);
    EXPECT_EQ(device.path, chosen.slavePath());
    EXPECT_EQ(device.source, platform::PortDeviceSource::Session);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("At the next start TESSARO_PORT still chooses " + inUse.slavePath()),
              std::string::npos)
        << boxes[0];
}

// A line that opens but where no machine answers is not kept: the choice and
// the line before stay.
TEST_F(MachineLineCommandTest, ALineWithoutAnAnswerKeepsTheChoiceBefore) {
    machinesim::MachineSim before;
    machinesim::Options silentOptions;
    // The options go to the simulator's constructor, so the silence has to be set before it is
    // built.
    silentOptions.status = machinesim::StatusReply::Silent;
    machinesim::MachineSim silent(silentOptions);
    std::string error;
    ASSERT_TRUE(before.start(error)) << error;
    ASSERT_TRUE(silent.start(error)) << error;
    RunCommand([&](DialogBase& live) { OpenUntilEnded(live, before.slavePath()); });
    // The rest of the test needs a kept line to fall back to, so it stops here if the first
    // command did not save one.
    ASSERT_EQ(platform::ReadMachineLineChoice(platform::MachineLinePath()), before.slavePath());
    const int result = RunCommand([&](DialogBase& live) {
        live.SetEditText(D::IDC_LINE_PATH, silent.slavePath());
        // Pressed once, not through OpenUntilEnded, because the dialog is expected to stay open.
        live.PressButton(D::IDC_OPEN);
        ASSERT_TRUE(live.IsRunning());
        EXPECT_EQ(live.GetControlText(D::IDC_CURRENT), before.slavePath() + " (chosen here)");
        EXPECT_NE(live.GetControlText(D::IDC_EXPLANATION).find("is not kept"), std::string::npos);
        live.PressButton(D::IDC_CLOSE);
    });
    EXPECT_EQ(result, IDCANCEL);
    // Shows that the line did open and was asked, so the refusal comes from the missing answer.
    EXPECT_GE(silent.state().statusQueries, 1);
    EXPECT_EQ(platform::ReadMachineLineChoice(platform::MachineLinePath()), before.slavePath());
    EXPECT_EQ(platform::ResolvePortName(MACHINE_PORT_NAME).path, before.slavePath());
    EXPECT_TRUE(m_view->MachinePort().IsConnected());
}

TEST_F(MachineLineCommandTest, ALineThatCannotServeKeepsTheDialogWithTheWholeExplanation) {
    const int result = RunCommand([&](DialogBase& live) {
        live.SetEditText(D::IDC_LINE_PATH, "/nonexistent/ttyUSB9");
        live.PressButton(D::IDC_OPEN);
        ASSERT_TRUE(live.IsRunning());
        EXPECT_EQ(live.GetControlText(D::IDC_CURRENT), "/dev/ttyS0 (COM1, the default)");
        // Compared whole, not searched for a part, so a shortened text fails. The first paragraph
        // gives the cause and the ways to choose a line, the second says which line stays.
        EXPECT_EQ(live.GetControlText(D::IDC_EXPLANATION),
                  "the machine's line /nonexistent/ttyUSB9 does not exist: choose the machine's "
                  "line with \"Machine line...\", --port DEVICE or TESSARO_PORT=DEVICE (USB "
                  "serial adapters are usually /dev/ttyUSB0 or /dev/ttyACM0)\n\n"
                  "/nonexistent/ttyUSB9 is not kept: the line in use before, /dev/ttyS0, stays.");
        live.PressButton(D::IDC_CLOSE);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(platform::ResolvePortName(MACHINE_PORT_NAME).path, "/dev/ttyS0");
    EXPECT_EQ(m_view->m_bMachineReady, 0);
}

} // namespace
