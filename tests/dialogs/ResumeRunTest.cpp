#include "DialogTestSupport.h"
#include "dialogs/ResumeRun.h"

#include <vector>

namespace {

class ResumeRunTest : public DialogTest {
protected:
    // A point written as the run stopped, unless `ahead` says how many
    // packets may have gone out after it was written on the way.
    static ResumePoint Point(std::int32_t sent, std::int32_t confirmed, std::int32_t count,
                             std::int32_t ahead = -2) {
        ResumePoint point;
        point.lastSent = sent;
        point.lastConfirmed = confirmed;
        point.sequinCount = count;
        point.stop = ahead == -2 ? ResumeStop::Abort : ResumeStop::None;
        point.mayHaveGoneOut = ahead == -2 ? 0 : ahead;
        return point;
    }
};

TEST_F(ResumeRunTest, StepsAndTypedValuesMoveNWithinTheRun) {
    CResumeRun dialog(Point(8912, 8911, 20000));
    std::vector<std::int32_t> marked;
    dialog.SetResumeAfterChanged([&](std::int32_t after) { marked.push_back(after); });
    const int result = RunDialog(dialog, [&](DialogBase& live) {
        const auto Shown = [&] { return live.GetControlText(CResumeRun::IDC_RESUME_TEXT); };
        EXPECT_EQ(Shown(), "Resume after sequin 8911 of 20000") << "what the machine confirmed";
        EXPECT_EQ(live.GetControlText(CResumeRun::IDC_AFTER), "8911");
        EXPECT_EQ(live.GetControlText(CResumeRun::IDC_START_AGAIN), "Start again from sequin 1");
        EXPECT_EQ(live.GetControlText(CResumeRun::IDC_CANCEL_BUTTON), "Cancel");
        EXPECT_NE(live.GetControlText(CResumeRun::IDC_INFO).find("8912"), std::string::npos);

        struct Step {
            int button;
            const char* typed; // typed into the field first, or nullptr
            std::int32_t after;
        };
        const Step steps[] = {
            {CResumeRun::IDC_BACK, nullptr, 8910},
            {CResumeRun::IDC_BACK_10, nullptr, 8900},
            {CResumeRun::IDC_FORWARD, nullptr, 8901},
            {CResumeRun::IDC_FORWARD_10, nullptr, 8911},
            {CResumeRun::IDC_SHOW, " 120 ", 120},
            {CResumeRun::IDC_BACK, "5", 4},
            {CResumeRun::IDC_BACK_10, nullptr, 0},
            {CResumeRun::IDC_BACK, nullptr, 0},     // not before sequin 0
            {CResumeRun::IDC_SHOW, "nine", 0},      // not a number: put back
            {CResumeRun::IDC_SHOW, "25000", 20000}, // not beyond the run
            {CResumeRun::IDC_FORWARD, nullptr, 20000},
            {CResumeRun::IDC_SHOW, "-3", 0},
            {CResumeRun::IDC_FORWARD_10, "19995", 20000},
        };
        for (const Step& step : steps) {
            if (step.typed)
                live.SetEditText(CResumeRun::IDC_AFTER, step.typed);
            live.PressButton(step.button);
            EXPECT_EQ(live.GetControlText(CResumeRun::IDC_AFTER), std::to_string(step.after))
                << step.button;
            EXPECT_EQ(Shown(), "Resume after sequin " + std::to_string(step.after) + " of 20000");
        }
        // Enter shows a typed N; it does not start the run.
        live.SetEditText(CResumeRun::IDC_AFTER, "8000");
        live.PressEnter();
        EXPECT_TRUE(live.IsRunning());
        EXPECT_EQ(Shown(), "Resume after sequin 8000 of 20000");
        // A value typed and not shown yet counts as the operator sees it typed.
        live.SetEditText(CResumeRun::IDC_AFTER, "7990");
        live.PressButton(CResumeRun::IDC_RESUME);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.Answer().choice, ResumeAnswer::Choice::Resume);
    EXPECT_EQ(dialog.Answer().after, 7990);
    EXPECT_EQ(dialog.ResumeAfter(), 7990);
    const std::vector<std::int32_t> expected = {8911, 8910,  8900, 8901,  8911, 120, 4,
                                                0,    20000, 0,    20000, 8000, 7990};
    EXPECT_EQ(marked, expected) << "once at the start, then at every change only";
}

TEST_F(ResumeRunTest, StartAgainCancelAndEscape) {
    struct Case {
        int route; // 0 start again, 1 Cancel, 2 Escape
        ResumeAnswer::Choice choice;
        int result;
    };
    const Case cases[] = {{0, ResumeAnswer::Choice::StartAgain, IDOK},
                          {1, ResumeAnswer::Choice::Cancel, IDCANCEL},
                          {2, ResumeAnswer::Choice::Cancel, IDCANCEL}};
    for (const Case& c : cases) {
        ResetRunSettings();
        CResumeRun dialog(Point(41, 40, 100));
        const int result = RunDialog(dialog, [&](DialogBase& live) {
            live.PressButton(CResumeRun::IDC_BACK);
            if (c.route == 0)
                live.PressButton(CResumeRun::IDC_START_AGAIN);
            else if (c.route == 1)
                live.PressButton(CResumeRun::IDC_CANCEL_BUTTON);
            else
                live.PressEscape();
        });
        EXPECT_EQ(result, c.result) << c.route;
        EXPECT_EQ(dialog.Answer().choice, c.choice) << c.route;
        EXPECT_EQ(dialog.Answer().after, 0) << c.route << ": N counts only with Resume";
    }
}

// What the first line says is what the point knows: exact when it was
// written at a stop, else how many sequins past N the machine may have taken
// (the one sent and not confirmed, and what may have gone out after the
// write), never past the run's end.
TEST_F(ResumeRunTest, TheFirstLineSaysWhatThePointKnows) {
    struct Case {
        ResumePoint point;
        const char* text;
    };
    const Case cases[] = {
        {Point(567, 566, 3000), "Sent up to sequin 567; the machine took 566."},
        {Point(567, 566, 3000, 300),
         "The machine took at least 566; up to 301 more may have gone out: check the last "
         "sequins on the fabric"},
        {Point(567, 566, 3000, -1),
         "The machine took at least 566; up to 998 more may have gone out: check the last "
         "sequins on the fabric"},
        {Point(2990, 2989, 3000, 300),
         "The machine took at least 2989; up to 11 more may have gone out: check the last "
         "sequins on the fabric"},
        {Point(3001, 3000, 3000, 300), "All 3000 sequins and the end went out; the machine took "
                                       "3000."},
    };
    for (const Case& c : cases) {
        CResumeRun dialog(c.point);
        RunDialog(dialog, [&](DialogBase& live) {
            EXPECT_EQ(live.GetControlText(CResumeRun::IDC_INFO), c.text);
            EXPECT_EQ(live.GetControlText(CResumeRun::IDC_RESUME_TEXT),
                      CResumeRun::ResumeText(c.point.lastConfirmed, 3000));
            live.PressEscape();
        });
    }
}

TEST_F(ResumeRunTest, ARunWhoseEndWentOutProposesTheLastSequin) {
    // 101 sent of 100 means the end went out as well, but only 100 sequins are confirmed. The
    // proposal is then the last sequin, the highest N allowed.
    CResumeRun dialog(Point(101, 100, 100));
    RunDialog(dialog, [](DialogBase& live) {
        EXPECT_EQ(live.GetControlText(CResumeRun::IDC_RESUME_TEXT),
                  "Resume after sequin 100 of 100");
        EXPECT_NE(live.GetControlText(CResumeRun::IDC_INFO).find("All 100 sequins and the end"),
                  std::string::npos);
        live.PressEscape();
    });
}

} // namespace
