// What the main window tells while designs are loaded: where a stitch file's
// original is kept (a box once per folder, then the status bar), a design
// that cannot be written (Repeat setting disabled with its reason), and
// status panes that show their whole texts or give them as tooltips.
#include "ShellGuiSupport.h"

#include "StitchBuilders.h"
#include "TestFiles.h"
#include "design/DesignInput.h"
#include "design/KeptOriginal.h"
#include "dialogs/Designed_INIT.h"
#include "platform/dialog/MessageBox.h"
#include "run/RunSettings.h"

#include <gtest/gtest.h>
#include <wx/statusbr.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <vector>

using shelltest::Frame;
using shelltest::MainView;

namespace {

Bytes SmallDst(int drops) {
    DstBuilder dst;
    dst.SequinModeToggle();
    for (int i = 0; i < drops; ++i)
        dst.SequinDrop(10, i % 3);
    dst.End();
    return dst.Data();
}

class DesignLoadWindowTest : public shelltest::ReadyMachineWindowTest {
protected:
    // Loads `path`; the set-up dialog runs `atSetup`, then EXIT closes the design.
    void Load(const std::string& path, const std::function<void(DialogBase&)>& atSetup = {}) {
        ScopedModalHook close([&](DialogBase& dialog) {
            if (dynamic_cast<CDesigned_INIT*>(&dialog) == nullptr) {
                dialog.PressEscape();
                return;
            }
            if (atSetup)
                atSetup(dialog);
            noticeAtSetup.push_back(Frame().DesignNotice());
            dialog.PressButton(CDesigned_INIT::IDC_EXIT);
        });
        MainView().OnDesignLoad(path);
    }

    std::vector<std::string> boxes;
    std::vector<std::string> noticeAtSetup;
    ScopedMessageBoxHook m_boxes{[this](const MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return MessageBoxAnswer::Ok;
    }};
};

TEST_F(DesignLoadWindowTest, KeptOriginalIsToldInABoxOncePerFolderThenInTheStatusBar) {
    TempDir dir;
    const std::string shop = dir.File("shop");
    const std::string other = dir.File("other");
    ASSERT_EQ(::mkdir(shop.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
    for (const std::string& path : {shop + "/a.dst", shop + "/b.dst", other + "/c.dst"})
        WriteWholeFile(path, SmallDst(5));

    const auto BoxesNaming = [&](const std::string& folder) {
        int count = 0;
        for (const std::string& box : boxes)
            count += box.find(folder + "/" + KEPT_ORIGINALS_FOLDER) != std::string::npos;
        return count;
    };
    struct Step {
        std::string path;
        int shopBoxes, otherBoxes; // boxes naming each folder so far
        std::string notice;        // the status bar's while the design is loaded
    };
    const Step steps[] = {
        {shop + "/a.dst", 1, 0,
         "a.dst was a stitch file: its original is kept as " + shop + "/tessaro-originals/a.dst"},
        {shop + "/b.dst", 1, 0,
         "b.dst was a stitch file: its original is kept as " + shop + "/tessaro-originals/b.dst"},
        {other + "/c.dst", 1, 1,
         "c.dst was a stitch file: its original is kept as " + other + "/tessaro-originals/c.dst"},
        // Compiled now: nothing to tell.
        {shop + "/a.dst", 1, 1, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.path);
        noticeAtSetup.clear();
        Load(step.path);
        EXPECT_EQ(BoxesNaming(shop), step.shopBoxes);
        EXPECT_EQ(BoxesNaming(other), step.otherBoxes);
        EXPECT_EQ(noticeAtSetup, std::vector<std::string>{step.notice});
        EXPECT_EQ(Frame().DesignNotice(), "") << "it goes with the design";
    }
    EXPECT_EQ(boxes.size(), 2u) << "no other box on the way";
}

TEST_F(DesignLoadWindowTest, RepeatSettingOfADesignThatCannotBeWrittenIsDisabledWithItsReason) {
    TempDir dir;
    const std::string path = dir.File("ro.dst");
    WriteWholeFile(path, SmallDst(4));
    Load(path); // compiled in place while it can be written
    struct Case {
        int readOnlyError;
        bool enabled;
    };
    for (const Case& c : {Case{EROFS, false}, Case{0, true}}) {
        SCOPED_TRACE(c.readOnlyError);
        InjectReadOnlyMediaForTesting(c.readOnlyError);
        std::string tip;
        bool enabled = !c.enabled;
        Load(path, [&](DialogBase& setup) {
            enabled = setup.IsControlEnabled(CDesigned_INIT::IDC_REPEAT_SETTING);
            tip = setup.GetControlToolTip(CDesigned_INIT::IDC_REPEAT_SETTING);
        });
        InjectReadOnlyMediaForTesting(0);
        EXPECT_EQ(enabled, c.enabled) << ::testing::PrintToString(boxes);
        if (c.enabled)
            EXPECT_EQ(tip, "");
        else
            EXPECT_EQ(tip, "The repeat arrangement cannot be made: the design " + path +
                               " cannot be written.");
    }
}

// At the main window's width the message pane keeps its whole text; a port
// report too long for what is left is cut and given whole as its tooltip.
TEST_F(DesignLoadWindowTest, StatusPanesShowTheirWholeTextOrGiveItAsTooltip) {
    wxStatusBar* bar = Frame().GetStatusBarWindow();
    ASSERT_NE(bar, nullptr);
    const std::string message = "File name: a-design-with-a-long-name-from-the-shop.dst"
                                "              Stitch count:  8912    ";
    const std::string longReport =
        "the machine's line /dev/ttyUSB9 does not exist: choose the machine's line with "
        "\"Machine line...\", --port DEVICE or TESSARO_PORT=DEVICE (USB serial adapters are "
        "usually /dev/ttyUSB0 or /dev/ttyACM0)";
    const std::string shortReport = "the machine's line /dev/ttyUSB9 does not exist";
    const auto Fits = [&](int pane) {
        wxRect field;
        return bar->GetFieldRect(pane, field) &&
               bar->GetTextExtent(bar->GetStatusText(pane)).x < field.width;
    };
    MainView().SetStatusBarText(message);
    struct Case {
        const std::string* report;
        bool reportWhole;
    };
    for (const Case& c : {Case{&longReport, false}, Case{&shortReport, true}}) {
        SCOPED_TRACE(*c.report);
        Frame().ShowPortReport(*c.report);
        shelltest::HandleQueuedEvents();
        EXPECT_TRUE(Fits(0)) << "the message pane is never cut while the bar can hold it";
        EXPECT_TRUE(Fits(1)) << Frame().MachineState();
        EXPECT_EQ(Fits(3), c.reportWhole);
        EXPECT_EQ(Frame().PaneToolTip(3), c.reportWhole ? "" : *c.report);
        EXPECT_EQ(Frame().PaneToolTip(0), "");
        // The pointer on the report pane shows its tooltip.
        wxRect field;
        ASSERT_TRUE(bar->GetFieldRect(3, field));
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(field.GetPosition() + wxPoint(5, 2));
        motion.SetEventObject(bar);
        bar->ProcessWindowEvent(motion);
        EXPECT_EQ(bar->GetToolTipText().utf8_string(), c.reportWhole ? "" : *c.report);
    }
    Frame().ShowPortReport("");
    MainView().SetStatusBarText("Ready");
}

} // namespace
