// The Machine line dialog driven through the modal hook, with lines and an
// open of its own: what it shows, what a pick and a typed path do, and when
// it ends.
#include "DialogTestSupport.h"
#include "dialogs/MachineLine.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using D = CMachineLine;
using platform::PortDevice;
using platform::PortDeviceSource;
using platform::SerialLineEntry;
using platform::SerialLineKind;

// Built member by member: GCC 12 warns wrongly about nested aggregate
// initialisers of strings.
D::Situation Situation(std::vector<SerialLineEntry> lines, const std::string& path,
                       PortDeviceSource source, const std::string& explanation) {
    D::Situation situation;
    situation.lines = std::move(lines);
    situation.current.path = path;
    situation.current.source = source;
    situation.explanation = explanation;
    return situation;
}

// The source is fixed to Remembered, which the dialog shows as "(chosen here)". `done` decides
// whether the dialog ends after the attempt.
MachineLineAttempt Attempt(const std::string& path, const std::string& explanation, bool done) {
    MachineLineAttempt attempt;
    attempt.current.path = path;
    attempt.current.source = PortDeviceSource::Remembered;
    attempt.explanation = explanation;
    attempt.done = done;
    return attempt;
}

class MachineLineTest : public DialogTest {
protected:
    // Index 0 is a USB adapter named by its by-id path, index 1 a built-in port with a warning.
    // Tests rely on this order when they select an item or compare the list.
    static std::vector<SerialLineEntry> Lines() {
        SerialLineEntry usb;
        usb.path = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0";
        usb.kernelName = "ttyUSB0";
        usb.kind = SerialLineKind::UsbById;
        usb.description = "FTDI FT232R USB UART";
        SerialLineEntry uart;
        // A path that no computer should have, so the text about a missing device appears wherever
        // the test runs.
        uart.path = "/nonexistent/ttyS0";
        uart.kernelName = "ttyS0";
        uart.description = "built-in serial port, UART 16550A";
        uart.warning = "the machine's line /nonexistent/ttyS0 cannot make 76800 baud";
        return {usb, uart};
    }

    // The open the window would make: records each path, answers from a list.
    D::OpenLine Recording(std::vector<MachineLineAttempt> answers) {
        // Holds its own copy of the answers, as the parameter ends with this call, but writes to
        // the fixture through `this`, so the dialog must not outlive the fixture.
        return [this, answers](const std::string& path) {
            opened.push_back(path);
            // The path is pushed first, so call 1 takes index 0. Once the list is used up its last
            // answer repeats: with two answers, call 3 gives min(3, 2) - 1 = 1. The list must
            // therefore hold at least one answer.
            return answers[std::min(opened.size(), answers.size()) - 1];
        };
    }

    // Paths in the order the dialog asked to open them; still empty when the opener was never
    // called.
    std::vector<std::string> opened;
};

TEST_F(MachineLineTest, ShowsTheLinesTheLineInUseAndWhyItCannotServe) {
    const D::Situation situation =
        Situation(Lines(), Lines()[0].path, PortDeviceSource::Remembered,
                  "no permission to use the machine's line ...: the user must be in the group "
                  "dialout that owns it; add it with \"sudo usermod -aG dialout $USER\" and log "
                  "in again");
    D dialog(situation, Recording({MachineLineAttempt()}));
    RunDialog(dialog, [&](DialogBase& live) {
        // The label is built from the kernel name and description, not the path. The uart's long
        // warning is cut down to a short note here and appears in full only after a pick.
        EXPECT_EQ(
            live.GetComboItems(D::IDC_LINE_LIST),
            (std::vector<std::string>{
                "ttyUSB0: FTDI FT232R USB UART (by-id)",
                "ttyS0: built-in serial port, UART 16550A - cannot make the machine's rate"}));
        EXPECT_EQ(live.GetComboSelection(D::IDC_LINE_LIST), 0) << "the line in use is picked";
        EXPECT_EQ(live.GetControlText(D::IDC_LINE_PATH), Lines()[0].path);
        EXPECT_EQ(live.GetControlText(D::IDC_CURRENT), Lines()[0].path + " (chosen here)");
        // The whole explanation, however long: nothing is cut off.
        EXPECT_EQ(live.GetControlText(D::IDC_EXPLANATION), situation.explanation);
        EXPECT_EQ(live.GetControlText(D::IDC_OPEN), "Open");
        EXPECT_EQ(live.GetControlText(D::IDC_CLOSE), "Close");
        live.PressEscape();
    });
    // Showing the lines and leaving with Escape must not open a line, not even the one already
    // picked.
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(dialog.m_bOpened);
}

TEST_F(MachineLineTest, LinesSetOnTheCommandLineOrInTheEnvironmentWin) {
    struct Case {
        PortDeviceSource source;
        const char* current;
        const char* setting;
    };
    const Case cases[] = {
        {PortDeviceSource::CommandLine, "/dev/pts/3 (--port)", "--port"},
        {PortDeviceSource::Environment, "/dev/pts/3 (TESSARO_PORT)", "TESSARO_PORT"}};
    for (const Case& c : cases) {
        // No lines and no explanation of its own, so the whole text under test is composed by the
        // dialog from the source and the path.
        D dialog(Situation({}, "/dev/pts/3", c.source, ""), Recording({MachineLineAttempt()}));
        RunDialog(dialog, [&](DialogBase& live) {
            EXPECT_EQ(live.GetControlText(D::IDC_CURRENT), c.current);
            const std::string text = live.GetControlText(D::IDC_EXPLANATION);
            // rfind with position 0 can match only at the start, so this is a "begins with" check:
            // it gives 0 or npos.
            EXPECT_EQ(text.rfind(std::string("This session's line is set by ") + c.setting +
                                     ", which wins over a line chosen here",
                                 0),
                      0u)
                << text;
            EXPECT_NE(text.find("this session stays on /dev/pts/3."), std::string::npos);
            // Without lines the operator is told to type one.
            EXPECT_NE(text.find("No serial line was found on this computer"), std::string::npos);
            live.PressEscape();
        });
    }
}

// A pick fills the path box and says what is known about the line before
// it is opened: its UART warning and that its device is missing.
TEST_F(MachineLineTest, PickingALineFillsThePathAndExplainsIt) {
    D dialog(Situation(Lines(), "/dev/ttyS0", PortDeviceSource::ComDefault, ""),
             Recording({MachineLineAttempt()}));
    RunDialog(dialog, [&](DialogBase& live) {
        EXPECT_EQ(live.GetControlText(D::IDC_CURRENT), "/dev/ttyS0 (COM1, the default)");
        // The line in use is matched by its full path: /dev/ttyS0 is not /nonexistent/ttyS0,
        // although both end in the listed kernel name ttyS0, so nothing is picked.
        EXPECT_EQ(live.GetComboSelection(D::IDC_LINE_LIST), -1);
        live.SelectComboItem(D::IDC_LINE_LIST, 1);
        EXPECT_EQ(live.GetControlText(D::IDC_LINE_PATH), "/nonexistent/ttyS0");
        const std::string text = live.GetControlText(D::IDC_EXPLANATION);
        // Three paragraphs parted by blank lines: path and description, the entry's warning, then
        // the result of looking for the device. The entry carries no text for the last, so it is
        // found out at the pick.
        EXPECT_EQ(text, "/nonexistent/ttyS0: built-in serial port, UART 16550A.\n\n"
                        "the machine's line /nonexistent/ttyS0 cannot make 76800 baud\n\n"
                        "the machine's line /nonexistent/ttyS0 does not exist: choose the "
                        "machine's line with \"Machine line...\", --port DEVICE or "
                        "TESSARO_PORT=DEVICE (USB serial adapters are usually /dev/ttyUSB0 or "
                        "/dev/ttyACM0)");
        live.PressEscape();
    });
    EXPECT_TRUE(opened.empty()) << "a pick opens nothing";
}

// A line that cannot serve keeps the dialog open with its explanation; the
// next one that serves ends it. Typed paths are taken without blanks.
TEST_F(MachineLineTest, OpenStaysWithTheExplanationUntilALineServes) {
    const MachineLineAttempt refused =
        Attempt("/dev/ttyUSB7", "the machine's line /dev/ttyUSB7 does not exist", false);
    const MachineLineAttempt serving = Attempt("/dev/pts/9", "", true);
    // The answers are used in order: the first open is refused, the second serves.
    D dialog(Situation(Lines(), "/dev/ttyS0", PortDeviceSource::ComDefault, ""),
             Recording({refused, serving}));
    const int result = RunDialog(dialog, [&](DialogBase& live) {
        live.SetEditText(D::IDC_LINE_PATH, "  /dev/ttyUSB7 ");
        live.PressButton(D::IDC_OPEN);
        // ASSERT leaves only this lambda, not the test; RunDialog then also reports that the
        // dialog was not ended.
        ASSERT_TRUE(live.IsRunning());
        // The refused attempt replaces both the line in use and the explanation, so the operator
        // sees what was tried and why it failed.
        EXPECT_EQ(live.GetControlText(D::IDC_CURRENT), "/dev/ttyUSB7 (chosen here)");
        EXPECT_EQ(live.GetControlText(D::IDC_EXPLANATION),
                  "the machine's line /dev/ttyUSB7 does not exist");
        live.SetEditText(D::IDC_LINE_PATH, "/dev/pts/9");
        // Open is the default button, so Enter does what pressing IDC_OPEN does.
        live.PressEnter();
    });
    EXPECT_EQ(result, IDOK);
    // The first path arrives without the blanks typed around it.
    EXPECT_EQ(opened, (std::vector<std::string>{"/dev/ttyUSB7", "/dev/pts/9"}));
    EXPECT_TRUE(dialog.m_bOpened);
}

// An adapter that holds the machine's replies: its cost follows what is said
// of the line, when the dialog opens and after an open that the view left
// unfinished so that the operator reads it.
TEST_F(MachineLineTest, AdapterCostFollowsTheLinesStateAndKeepsTheDialogOpen) {
    const std::string cost = "this adapter holds each reply of the machine up to 16 ms";
    // An empty explanation for a remembered line means that it works; the dialog then supplies the
    // "open and answered ready" sentence itself.
    D::Situation situation = Situation(Lines(), "/dev/ttyUSB0", PortDeviceSource::Remembered, "");
    situation.adapterCost = cost;
    // No explanation but `done` false: the line serves, yet the dialog stays open so that the cost
    // can be read.
    MachineLineAttempt kept = Attempt("/dev/ttyUSB1", "", false);
    kept.adapterCost = cost;
    // Also not done, but with an explanation, which takes the place of the "answered ready"
    // sentence; the cost must still follow it.
    MachineLineAttempt refused =
        Attempt("/dev/ttyUSB0", "the machine's line /dev/ttyUSB7 does not exist", false);
    refused.adapterCost = cost;
    D dialog(situation, Recording({kept, refused}));
    RunDialog(dialog, [&](DialogBase& live) {
        EXPECT_EQ(live.GetControlText(D::IDC_EXPLANATION),
                  "The line is open and the machine answered ready.\n\n" + cost);
        live.SetEditText(D::IDC_LINE_PATH, "/dev/ttyUSB1");
        live.PressButton(D::IDC_OPEN);
        ASSERT_TRUE(live.IsRunning());
        EXPECT_EQ(live.GetControlText(D::IDC_EXPLANATION),
                  "The line is open and the machine answered ready.\n\n" + cost);
        live.SetEditText(D::IDC_LINE_PATH, "/dev/ttyUSB7");
        live.PressButton(D::IDC_OPEN);
        EXPECT_EQ(live.GetControlText(D::IDC_EXPLANATION),
                  "the machine's line /dev/ttyUSB7 does not exist\n\n" + cost);
        live.PressButton(D::IDC_CLOSE);
    });
    // True although the last attempt was refused and Close ended the run, so the flag is separate
    // from the dialog's result. In the tests where the opener is never called it is false.
    EXPECT_TRUE(dialog.m_bOpened);
}

TEST_F(MachineLineTest, NoPathOrARelativeOneOpensNothing) {
    struct Case {
        const char* typed;
        const char* explanation;
    };
    // The first is empty once its blanks are dropped; the second lacks the leading slash. Each
    // gets its own explanation.
    const Case cases[] = {
        {"   ", "Choose a line from the list or type its path, then press Open."},
        {"ttyUSB0",
         "\"ttyUSB0\" is not a device path: a line's path begins with /, as /dev/ttyUSB0 does."},
    };
    for (const Case& c : cases) {
        D dialog(Situation(Lines(), "/dev/ttyS0", PortDeviceSource::ComDefault, ""),
                 Recording({MachineLineAttempt()}));
        const int result = RunDialog(dialog, [&](DialogBase& live) {
            live.SetEditText(D::IDC_LINE_PATH, c.typed);
            live.PressButton(D::IDC_OPEN);
            // Rejected input leaves the dialog open for another try, so Close has to end the run.
            EXPECT_TRUE(live.IsRunning());
            EXPECT_EQ(live.GetControlText(D::IDC_EXPLANATION), c.explanation);
            live.PressButton(D::IDC_CLOSE);
        });
        EXPECT_EQ(result, IDCANCEL);
        // Both passes share the fixture's list, so it must still be empty after the second one as
        // well.
        EXPECT_TRUE(opened.empty()) << c.typed;
        EXPECT_FALSE(dialog.m_bOpened);
    }
}

} // namespace
