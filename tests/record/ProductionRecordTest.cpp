// The rows a run leaves in the record, the history read back from them,
// and a record that survives a kill -9 and a full disk.
#include "record/ProductionRecord.h"
#include "record/RunHistory.h"

#include "RecordFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gives each test a new database and an open record on it. SetUp pins the time zone first, because
// the days and clock texts the tests expect are in local time.
class ProductionRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        PinLocalTimeToUtc();
        ASSERT_TRUE(record.Open(path)) << record.Error();
    }
    std::vector<RecordedRun> Runs(const HistoryFilter& filter = {}) {
        std::vector<RecordedRun> runs;
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(ReadRuns(record, filter, runs)) << record.Error();
        return runs;
    }

    // Declaration order counts: path is made from dir, and record is destroyed before the
    // directory it writes in.
    TempDir dir;
    std::string path = dir.File("state/tessaro/production.sqlite");
    ProductionRecord record;
};

TEST_F(ProductionRecordTest, CompletedRunCountsEveryStandAsTimeStood) {
    const auto run = record.StartRun("head-1", Design("rose.dst"), std::nullopt, At(0));
    ASSERT_TRUE(run);
    ASSERT_TRUE(record.AddEvent(*run, "stall", 100, 0, At(60)));
    ASSERT_TRUE(record.AddEvent(*run, "resumed", 100, 0, At(90)));
    // A colour stop is a stand like a stall: it lasts until the next resumed event and is counted
    // in the stalls as well.
    ASSERT_TRUE(record.AddEvent(*run, "colour stop", 200, 2, At(300)));
    ASSERT_TRUE(record.AddEvent(*run, "resumed", 200, 0, At(420)));
    ASSERT_TRUE(record.EndRun(*run, RunEnd::Completed, 500, At(600)));

    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
    const RecordedRun& r = runs[0];
    EXPECT_EQ(r.machine, "head-1");
    EXPECT_EQ(r.design.path, "/designs/rose.dst");
    EXPECT_EQ(r.design.sequins, 500);
    EXPECT_EQ(r.design.colourBlocks, 3);
    EXPECT_EQ(r.day, "2027-01-04");
    EXPECT_EQ(LocalTimeText(r.startedMs), "2027-01-04 08:00:00");
    EXPECT_EQ(r.how, RunEnd::Completed);
    EXPECT_EQ(r.stoodMs, 150'000); // 30 s stalled, 120 s at the colour stop
    // 600 seconds in all less the 150 stood.
    EXPECT_EQ(r.workedMs, 450'000);
    EXPECT_EQ(r.stalls, 2);
    EXPECT_EQ(r.SequinsWorked(), 500);
    EXPECT_FALSE(r.resumedAfter);
    // Unit 0 is stored as null, which the query prints as a dash, while the colour stop keeps its
    // unit 2.
    EXPECT_EQ(
        QueryText(record.Handle(),
                  "SELECT group_concat(kind || '@' || sequin || ':' || ifnull(unit, '-'), ' ') "
                  "FROM run_events ORDER BY id"),
        "stall@100:- resumed@100:- colour stop@200:2 resumed@200:-");
}

// The resumed run must link to the aborted run of the same design, and the two together must count
// the design's 500 sequins once.
TEST_F(ProductionRecordTest, ResumedRunContinuesTheLatestUnfinishedRunOfItsDesign) {
    const auto aborted = record.StartRun("head-1", Design("rose.dst"), std::nullopt, At(0));
    ASSERT_TRUE(aborted);
    // A stall the operator ends by aborting: stood until the end.
    ASSERT_TRUE(record.AddEvent(*aborted, "stall", 120, 0, At(50)));
    ASSERT_TRUE(record.EndRun(*aborted, RunEnd::Aborted, 120, At(80)));
    // Another design's lost line comes later and must not be taken.
    const auto other = record.StartRun("head-1", Design("leaf.dst", 300), std::nullopt, At(100));
    ASSERT_TRUE(record.EndRun(*other, RunEnd::LineLost, 40, At(130)));
    // The resume position is the sequin at which the first run was aborted.
    const auto resumed = record.StartRun("head-1", Design("rose.dst"), 120, At(200));
    ASSERT_TRUE(record.EndRun(*resumed, RunEnd::Completed, 500, At(500)));

    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 3u);
    // The stall began at 50 seconds and no resumed event followed, so it lasts until the end at
    // 80: 30 seconds stood and 50 worked.
    EXPECT_EQ(runs[0].stoodMs, 30'000);
    EXPECT_EQ(runs[0].workedMs, 50'000);
    EXPECT_EQ(runs[0].SequinsWorked(), 120);
    EXPECT_EQ(RunEndText(runs[0]), "aborted at 120");
    EXPECT_EQ(RunEndText(runs[1]), "line lost at 40");
    EXPECT_EQ(runs[2].resumedAfter, 120);
    EXPECT_EQ(runs[2].continuesRun, *aborted);
    // A resumed run is credited with what it added, 500 less the 120 done before it.
    EXPECT_EQ(runs[2].SequinsWorked(), 380);

    const auto perDesign = TotalsPerDesign(runs);
    ASSERT_EQ(perDesign.count("rose.dst"), 1u);
    const HistoryTotals& rose = perDesign.at("rose.dst");
    EXPECT_EQ(rose.runs, 2);
    EXPECT_EQ(rose.sequins, 500); // 120 before the abort, 380 after the resume
    EXPECT_EQ(rose.workedMs, 50'000 + 300'000);
    EXPECT_EQ(rose.stoodMs, 30'000);
    EXPECT_EQ(rose.stalls, 1);
}

// What a resume continues is never a finished run, nor another machine's.
TEST_F(ProductionRecordTest, ResumedRunPassesOverCompletedRunsAndOtherMachines) {
    // The run to be continued is the oldest of three. A completed run on the same machine and an
    // aborted one on head-2 come after it, so taking the latest run, or the latest unfinished one
    // on any machine, gives the wrong id.
    const auto aborted = record.StartRun("head-1", Design("rose.dst"), std::nullopt, At(0));
    ASSERT_TRUE(aborted);
    ASSERT_TRUE(record.EndRun(*aborted, RunEnd::Aborted, 120, At(80)));
    const auto completed = record.StartRun("head-1", Design("rose.dst"), std::nullopt, At(100));
    ASSERT_TRUE(completed);
    ASSERT_TRUE(record.EndRun(*completed, RunEnd::Completed, 500, At(150)));
    const auto elsewhere = record.StartRun("head-2", Design("rose.dst"), std::nullopt, At(160));
    ASSERT_TRUE(elsewhere);
    ASSERT_TRUE(record.EndRun(*elsewhere, RunEnd::Aborted, 60, At(170)));
    // Left without an end on purpose: the link is there from the start of the run, and a run that
    // has not ended is listed too.
    ASSERT_TRUE(record.StartRun("head-1", Design("rose.dst"), 120, At(200)));

    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[3].continuesRun, *aborted);
}

// At(0) is Monday 08:00:00, so -8 hours is Monday's midnight and +16 hours is Tuesday's. The
// starts lie at each midnight and one second before it, where a bound that is off by one shows.
TEST_F(ProductionRecordTest, HistoryFilterTakesBothDaysAndTheDesignByNameOrPath) {
    const std::pair<const char*, std::int64_t> starts[] = {
        {"a.dst", -8 * 3600 - 1}, // Sunday 23:59:59
        {"b.dst", -8 * 3600},     // Monday 00:00:00
        {"a.dst", 16 * 3600 - 1}, // Monday 23:59:59
        {"a.dst", 16 * 3600},     // Tuesday 00:00:00
    };
    for (const auto& [name, at] : starts) {
        const auto run = record.StartRun("head-1", Design(name), std::nullopt, At(at));
        // Ten seconds carry the first and third runs past midnight, so the expected days hold only
        // if a run belongs to the day it started.
        ASSERT_TRUE(record.EndRun(*run, RunEnd::Completed, 500, At(at + 10)));
    }
    struct Case {
        HistoryFilter filter;
        std::vector<std::int64_t> ids;
    };
    // The filter's fields are first day, last day and design; an empty one sets no limit. The ids
    // are the runs' places in starts, counted from 1, because the database is new.
    const Case cases[] = {
        {{}, {1, 2, 3, 4}},
        {{"2027-01-04", "2027-01-04", ""}, {2, 3}},
        {{"2027-01-04", "", ""}, {2, 3, 4}},
        {{"", "2027-01-03", ""}, {1}},
        {{"", "", "a.dst"}, {1, 3, 4}},
        {{"2027-01-04", "", "/designs/a.dst"}, {3, 4}},
        {{"", "", "nothing.dst"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::int64_t> ids;
        for (const RecordedRun& run : Runs(c.filter))
            ids.push_back(run.id);
        EXPECT_EQ(ids, c.ids) << c.filter.since << ".." << c.filter.until << " " << c.filter.design;
    }
    const auto perDay = TotalsPerDay(Runs());
    ASSERT_EQ(perDay.size(), 3u);
    EXPECT_EQ(perDay.at("2027-01-03").runs, 1);
    EXPECT_EQ(perDay.at("2027-01-04").runs, 2);
    // Two runs of ten seconds each.
    EXPECT_EQ(perDay.at("2027-01-04").workedMs, 20'000);
    EXPECT_EQ(perDay.at("2027-01-05").runs, 1);
}

// The leap year cases cover the century rule: 2000 divides by 400 and has a 29 February, 1900 does
// not. The others break the form: a missing zero, trailing text, another order, nothing at all, or
// a sign where a digit belongs.
TEST(RecordDate, TakesOnlyDaysThatExist) {
    const std::pair<const char*, bool> cases[] = {
        {"2027-01-04", true},   {"2024-02-29", true},  {"2000-02-29", true},  {"2027-02-29", false},
        {"1900-02-29", false},  {"2027-04-31", false}, {"2027-13-01", false}, {"2027-1-04", false},
        {"2027-01-04x", false}, {"27-01-2027", false}, {"", false},           {"2027-01-0+", false},
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(IsRecordDate(text), ok) << text;
}

TEST(RecordText, DurationsAndEnds) {
    EXPECT_EQ(DurationText(0), "0:00:00");
    // One millisecond short of an hour still reads 0:59:59, so part seconds are cut off, not
    // rounded.
    EXPECT_EQ(DurationText(3'599'999), "0:59:59");
    // 90,061 seconds are 25 hours, 1 minute and 1 second; the hours run on past 24 instead of
    // turning into days.
    EXPECT_EQ(DurationText(90'061'000), "25:01:01");
    // A run as constructed has no end, and its text then names no sequin.
    RecordedRun run;
    EXPECT_EQ(RunEndText(run), "not ended");
    run.how = RunEnd::ProgramEnded;
    run.endSequin = 7;
    EXPECT_EQ(RunEndText(run), "program ended at 7");
}

// A child that records a run and then events as fast as it can, telling
// the parent after each commit; it is killed after `commits` of them.
void KillRecorderAfter(const std::string& path, int commits) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child leaves through _exit on its error paths, so it never runs the parent's test
        // framework or exit handlers; the different codes tell which step failed.
        close(pipeFds[0]);
        ProductionRecord record;
        if (!record.Open(path))
            _exit(3);
        const auto run = record.StartRun("head-1", Design("rose.dst"), std::nullopt, At(0));
        if (!run)
            _exit(4);
        // The byte goes out at the top of the loop, so it vouches for the step before it: the
        // first for the run's row, the next for event 0, and so on.
        for (int i = 0;; ++i) {
            if (write(pipeFds[1], "+", 1) != 1)
                _exit(5);
            // One step in fifty ends the run instead of adding an event, the first at i = 49, so
            // the kill can also fall on an EndRun.
            const bool ok = i % 50 == 49 ? record.EndRun(*run, RunEnd::Aborted, i, At(i))
                                         : record.AddEvent(*run, "stall", i, 0, At(i));
            if (!ok)
                _exit(6);
        }
    }
    // While the parent held a write end itself, a child that died early would leave read waiting
    // forever instead of returning 0.
    close(pipeFds[1]);
    char byte = 0;
    // Reads commits + 1 bytes, as the first stands for the run's row. The child does not wait for
    // the reader and may be well ahead by the time it is killed.
    for (int seen = 0; seen <= commits; ++seen)
        ASSERT_EQ(read(pipeFds[0], &byte, 1), 1) << "the recorder stopped after " << seen;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFds[0]);
    // The child must have died by the signal; a normal exit means that one of its own steps
    // failed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
}

// The counts fall just after the run's row, after one event, just before the first end, and after
// six ends.
TEST(ProductionRecordKill, KilledWriterLeavesEveryFinishedEventReadable) {
    PinLocalTimeToUtc();
    for (const int commits : {0, 1, 49, 300}) {
        TempDir dir;
        const std::string path = dir.File("production.sqlite");
        KillRecorderAfter(path, commits);
        ProductionRecord record;
        // Opening the file again makes SQLite recover it, dropping a transaction the kill cut
        // short.
        ASSERT_TRUE(record.Open(path)) << record.Error();
        EXPECT_EQ(QueryText(record.Handle(), "PRAGMA integrity_check"), "ok") << commits;
        // The parent heard of `commits` events after the run's row: each was
        // committed before it was told (the run's ends count as events).
        const int events = std::stoi(QueryText(record.Handle(), "SELECT count(*) FROM run_events"));
        // For 300 commits these are the steps 49, 99 and so on to 299, six in all, beside 294
        // events.
        const int ends = commits / 50;
        // A lower bound, because the child may have committed more than the parent had read about.
        EXPECT_GE(events + ends, commits) << commits;
        std::vector<RecordedRun> runs;
        ASSERT_TRUE(ReadRuns(record, {}, runs));
        ASSERT_EQ(runs.size(), 1u) << commits;
        EXPECT_EQ(runs[0].design.name, "rose.dst");
    }
}

TEST_F(ProductionRecordTest, FullDiskFailsTheEventAndKeepsEveryEarlierOne) {
    const auto run = record.StartRun("head-1", Design("rose.dst"), std::nullopt, At(0));
    ASSERT_TRUE(run);
    // The database may not grow past what it holds now: the disk is full.
    const std::string pages = QueryText(record.Handle(), "PRAGMA page_count");
    // SQLite answers with the limit now in force, so this also checks that the limit was taken.
    ASSERT_EQ(QueryText(record.Handle(), ("PRAGMA max_page_count=" + pages).c_str()), pages);
    int written = 0;
    // Events still fit in the free space of existing pages, so some may succeed first. The upper
    // bound stops the loop if the limit has no effect.
    while (written < 100'000 && record.AddEvent(*run, "stall", written, 0, At(written)))
        ++written;
    ASSERT_LT(written, 100'000) << "the database never filled";
    EXPECT_NE(record.Error().find("full"), std::string::npos) << record.Error();
    EXPECT_EQ(QueryText(record.Handle(), "PRAGMA integrity_check"), "ok");
    // The event that failed must leave no row behind, so the count equals the successful calls.
    EXPECT_EQ(QueryText(record.Handle(), "SELECT count(*) FROM run_events"),
              std::to_string(written));
    // The end is written whole or not at all.
    const bool ended = record.EndRun(*run, RunEnd::Completed, 500, At(written + 1));
    // Whether the end still fits depends on the space left, so either result passes, but the
    // stored row must agree with what EndRun returned.
    EXPECT_EQ(QueryText(record.Handle(), "SELECT ifnull(end_how, '') FROM runs"),
              ended ? "completed" : "");
    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 1u);
}

} // namespace
