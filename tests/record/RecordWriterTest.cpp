// The writer thread: what the run control tells it reaches the record, and
// a record that cannot be written is told once and never holds a caller.
#include "record/RecordWriter.h"
#include "record/RunHistory.h"

#include "RecordFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

struct FailureLog {
    std::mutex mutex;
    std::vector<std::string> reasons;
    RecordWriter::FailureReport Report() {
        return [this](const std::string& why) {
            const std::lock_guard<std::mutex> lock(mutex);
            reasons.push_back(why);
        };
    }
};

TEST(RecordWriter, EventsReachTheRecordInOrder) {
    PinLocalTimeToUtc();
    TempDir dir;
    const std::string path = dir.File("tessaro/production.sqlite");
    FailureLog failures;
    {
        RecordWriter writer(path, "head-2", failures.Report());
        writer.RunStarted(Design("rose.dst"), std::nullopt);
        writer.Stalled(10);
        writer.Resumed(10);
        writer.ColourStop(20, 2);
        writer.Ended(RunEnd::Aborted, 25);
        // Events without a run (a run whose start could not be told) are
        // not put on another run.
        writer.Stalled(30);
        writer.RunStarted(Design("rose.dst"), 25);
        writer.Ended(RunEnd::LineLost, 60);
        writer.Flush();
        ProductionRecord record;
        ASSERT_TRUE(record.Open(path, true)) << record.Error();
        std::vector<RecordedRun> runs;
        ASSERT_TRUE(ReadRuns(record, {}, runs));
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].machine, "head-2");
        EXPECT_EQ(RunEndText(runs[0]), "aborted at 25");
        EXPECT_EQ(runs[0].stalls, 2);
        EXPECT_EQ(QueryText(record.Handle(),
                            "SELECT group_concat(kind || '@' || sequin, ' ') FROM run_events"),
                  "stall@10 resumed@10 colour stop@20");
        EXPECT_EQ(runs[1].continuesRun, runs[0].id);
        EXPECT_EQ(runs[1].SequinsWorked(), 35);
        EXPECT_EQ(QueryText(record.Handle(), "PRAGMA journal_mode"), "wal");
    }
    EXPECT_TRUE(failures.reasons.empty());
}

TEST(RecordWriter, QueuedEventsAreWrittenBeforeItStops) {
    TempDir dir;
    const std::string path = dir.File("production.sqlite");
    {
        RecordWriter writer(path, "head-1", nullptr);
        writer.RunStarted(Design("rose.dst"), std::nullopt);
        writer.Ended(RunEnd::Completed, 500);
    }
    ProductionRecord record;
    ASSERT_TRUE(record.Open(path, true));
    EXPECT_EQ(QueryText(record.Handle(), "SELECT end_how FROM runs"), "completed");
}

TEST(RecordWriter, UnwritableStateFolderIsToldOnceAndNeverHoldsTheRun) {
    TempDir dir;
    // The state folder's place is taken by a file: nothing can be created.
    WriteWholeFile(dir.File("tessaro"), {'x'});
    FailureLog failures;
    RecordWriter writer(dir.File("tessaro/production.sqlite"), "head-1", failures.Report());
    writer.RunStarted(Design("rose.dst"), std::nullopt);
    writer.Flush();
    ASSERT_EQ(failures.reasons.size(), 1u);
    EXPECT_NE(failures.reasons[0].find("production.sqlite"), std::string::npos)
        << failures.reasons[0];
    // More than the queue holds, faster than it drains: still told once.
    for (int run = 0; run < 3 * static_cast<int>(RecordWriter::QUEUE_LIMIT); ++run) {
        writer.RunStarted(Design("rose.dst"), std::nullopt);
        writer.Stalled(run);
        writer.Ended(RunEnd::Completed, 500);
    }
    writer.Flush();
    EXPECT_EQ(failures.reasons.size(), 1u);
}

} // namespace
