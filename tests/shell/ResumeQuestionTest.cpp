// The resume question in the main window: it stands clear of the sequin it
// asks the operator to check, wherever on the view that sequin lies, stays
// inside the screen, and can be moved (it has a title bar). The marks are
// drawn by the run control and read back from the view's image.
#include "ShellGuiSupport.h"

#include "StitchBuilders.h"
#include "design/CompiledDesign.h"
#include "design/DesignFileIO.h"
#include "dialogs/Designed_INIT.h"
#include "dialogs/ResumeRun.h"
#include "platform/dialog/MessageBox.h"
#include "run/ResumePoint.h"
#include "run/RunPlan.h"
#include "run/RunSettings.h"
#include "scratch/ScratchFolder.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/display.h>

#include <fcntl.h>
#include <fstream>
#include <string>
#include <vector>

using shelltest::MainView;

namespace {

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Sequins at the four corners of the design and one in its middle, so that
// the plot puts them near the view's edges and at its centre. The first
// record only places the plot: sequin N = 0 is the start.
Bytes CornersAndMiddleDst() {
    DstBuilder dst;
    dst.SequinModeToggle()
        .SequinDrop(1, 1)     // the start: bottom left
        .SequinDrop(119, 0)   // 1: bottom right
        .SequinDrop(0, 119)   // 2: top right
        .SequinDrop(-120, 0)  // 3: top left
        .SequinDrop(60, -60)  // 4: the middle
        .SequinDrop(-60, -60) // 5: bottom left again
        .End();
    return dst.Data();
}

std::int32_t SequinCountOf(const std::string& path) {
    DesignResult result;
    UniqueFd fd = OpenDesignPath(path, O_RDONLY, result);
    DesignHeader header;
    if (!fd.IsOpen() || !ReadDesignHeader(fd.Get(), header).ok)
        return -1;
    ApplyDesignHeader(header);
    RunPlan full;
    RunSpeed fresh;
    if (!PlanRun(fd.Get(), true, fresh, full).ok)
        return -1;
    return full.SequinCount();
}

class ResumeQuestionTest : public shelltest::ReadyMachineWindowTest {
protected:
    void SetUp() override {
        ReadyMachineWindowTest::SetUp();
        ASSERT_TRUE(m_folder.Ok()) << m_folder.Error();
        m_design = m_folder.File("corners.dst");
        WriteBytes(m_design, CornersAndMiddleDst());
    }

    // Loads the design and closes it again at once (the first load compiles it).
    void LoadAndClose() {
        ScopedModalHook close([](DialogBase& dialog) {
            if (dynamic_cast<CDesigned_INIT*>(&dialog) != nullptr)
                dialog.PressButton(CDesigned_INIT::IDC_EXIT);
            else
                dialog.PressEscape();
        });
        MainView().OnDesignLoad(m_design);
    }

    ScratchFolder m_folder{"tessaro-resume-question"};
    std::string m_design;
    ScopedMessageBoxHook m_boxes{[](const MessageBoxRequest&) { return MessageBoxAnswer::Ok; }};
};

// The view's pixels that differ from the preview: the mark of sequin N.
std::vector<wxPoint> MarkPixels(const platform::ViewCanvas& preview) {
    const platform::ViewCanvas& now = MainView().Canvas();
    std::vector<wxPoint> pixels;
    for (int y = 0; y < now.Height(); ++y)
        for (int x = 0; x < now.Width(); ++x)
            if (now.Pixel(x, y) != preview.Pixel(x, y))
                pixels.push_back(MainView().ClientToScreen(wxPoint(x, y)));
    return pixels;
}

TEST_F(ResumeQuestionTest, StandsClearOfTheMarkedSequinAtTheEdgesAndTheCentre) {
    LoadAndClose();
    const std::int32_t count = SequinCountOf(m_design);
    ASSERT_EQ(count, 5);
    ResumeKey key;
    {
        DesignResult opened;
        UniqueFd fd = OpenDesignPath(m_design, O_RDONLY, opened);
        ASSERT_TRUE(MakeResumeKey(m_design, fd.Get(), key).ok);
    }
    ResumePoint point;
    point.lastSent = 3;
    point.lastConfirmed = 2;
    point.sequinCount = count;
    ASSERT_TRUE(ResumeStore().Save(key, point));

    struct Case {
        std::int32_t after;
        const char* where;
    };
    const Case cases[] = {
        {4, "the centre"},
        {0, "the start, bottom left"},
        {1, "bottom right"},
        {2, "top right"},
        {3, "top left"},
        {4, "the centre again"},
        {5, "bottom left, at the end"},
    };
    const wxRect screen = wxDisplay(0u).GetClientArea();
    platform::ViewCanvas preview;
    int setups = 0;
    int questions = 0;
    ScopedModalHook drive([&](DialogBase& dialog) {
        if (dynamic_cast<CDesigned_INIT*>(&dialog) != nullptr) {
            // The first opening follows the preview: it is what the marks are told from.
            if (setups++ == 0) {
                preview.Resize(MainView().Canvas().Width(), MainView().Canvas().Height());
                preview.CopyFrom(MainView().Canvas());
                dialog.PressButton(CDesigned_INIT::IDC_SEND);
            } else {
                dialog.PressButton(CDesigned_INIT::IDC_EXIT);
            }
            return;
        }
        if (dynamic_cast<CResumeRun*>(&dialog) == nullptr) {
            dialog.PressEscape();
            return;
        }
        ++questions;
        EXPECT_NE(dialog.GetWindow()->GetWindowStyleFlag() & wxCAPTION, 0)
            << "a title bar, to move the question by";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.where);
            dialog.SetEditText(CResumeRun::IDC_AFTER, std::to_string(c.after));
            dialog.PressButton(CResumeRun::IDC_SHOW);
            const PixelRect place = dialog.GetScreenRect();
            const wxRect window(place.x, place.y, place.width, place.height);
            EXPECT_TRUE(screen.Contains(window)) << "inside the screen";
            const std::vector<wxPoint> mark = MarkPixels(preview);
            ASSERT_FALSE(mark.empty()) << "sequin " << c.after << " is marked";
            int covered = 0;
            for (const wxPoint& pixel : mark)
                covered += window.Contains(pixel) ? 1 : 0;
            EXPECT_EQ(covered, 0) << "of " << mark.size() << " mark pixels, window at " << place.x
                                  << "," << place.y;
        }
        // Moved by the operator to a place clear of the mark, it stays there.
        const wxPoint moved(screen.x + 5, screen.y + screen.height / 2 - 60);
        dialog.GetWindow()->Move(moved);
        dialog.PressButton(CResumeRun::IDC_SHOW);
        EXPECT_EQ(dialog.GetWindow()->GetPosition(), moved);
        dialog.PressButton(CResumeRun::IDC_CANCEL_BUTTON);
    });
    MainView().OnDesignLoad(m_design);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(setups, 2) << "Cancel leads back to the set-up dialog";
    ResumeStore().Clear(key);
}

} // namespace
