// Help, "Today's runs...": today's runs of the production record, and no
// other day's, in the dialog's list.
#include "ShellGuiSupport.h"
#include "dialogs/TodaysRuns.h"
#include "drawing/Resources.h"
#include "record/ProductionRecord.h"

#include <gtest/gtest.h>

#include <chrono>

using shelltest::ConfigHome;
using shelltest::Frame;

namespace {

// Drives the Help command against a real record database in the configuration home and checks the
// text the modal dialog shows, then checks the list text built directly from given rows and an
// error. In the first test the database is filled through an object that is gone before the
// command is routed. A hook then reads the dialog and closes it, and the checks run on the copied
// strings.
TEST(TodaysRuns, HelpMenuListsTodaysRunsOnly) {
    {
        ProductionRecord record;
        ASSERT_TRUE(record.Open(ConfigHome() + "/tessaro/production.sqlite")) << record.Error();
        const auto now = RecordClock::now();
        const RecordedDesign today{"/d/today-rose.dst", "today-rose.dst", "1", 62, 3};
        const RecordedDesign old{"/d/old-leaf.dst", "old-leaf.dst", "2", 30, 1};
        // Start and end lie 48 and 47 hours back, so at no hour of the day can this run touch
        // today.
        auto run = record.StartRun("head-1", old, std::nullopt, now - std::chrono::hours(48));
        ASSERT_TRUE(record.EndRun(*run, RunEnd::Completed, 30, now - std::chrono::hours(47)));
        run = record.StartRun("head-1", today, std::nullopt, now - std::chrono::seconds(2));
        ASSERT_TRUE(record.EndRun(*run, RunEnd::Aborted, 20, now));
    }
    std::string list;
    std::string caption;
    // The hook must stand before the command is routed: it copies the texts while the dialog
    // exists, and its Escape lets the modal call return.
    ScopedModalHook hook([&](DialogBase& dialog) {
        caption = dialog.GetTemplate().caption;
        list = dialog.GetControlText(CTodaysRuns::IDC_RUN_LIST);
        dialog.PressEscape();
    });
    Frame().RouteCommand(ID_TODAYS_RUNS);
    EXPECT_EQ(caption, "Today's runs");
    EXPECT_NE(list.find("today-rose.dst  20 of 62 sequins  aborted at 20"), std::string::npos)
        << list;
    EXPECT_EQ(list.find("old-leaf"), std::string::npos) << list;
}

TEST(TodaysRuns, ListSaysWhenThereIsNothingOrTheRecordCannotBeRead) {
    EXPECT_EQ(CTodaysRuns::ListText({}, ""), "No run was sent to the machine today.");
    EXPECT_EQ(CTodaysRuns::ListText({"a", "b"}, ""), "a\nb");
    // An error takes the place of the rows: "a" does not appear.
    EXPECT_EQ(CTodaysRuns::ListText({"a"}, "disk I/O error"),
              "The production record cannot be read: disk I/O error");
}

} // namespace
