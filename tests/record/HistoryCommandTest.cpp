// tessaro-cli history on a record made here: its runs, its totals, its
// filters and formats, and the command lines it refuses.
#include "record/ProductionRecord.h"

#include "RecordFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace {

// The status stays -1 when the command did not exit by itself, for instance when a signal ended
// it, so it cannot be mistaken for an exit code.
struct CliResult {
    int status = -1;
    std::string out;
};

// Writes three runs through ProductionRecord, then runs the real program on the same database
// file. The record is local to SetUp and so is gone before a command reads the file.
class HistoryCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        PinLocalTimeToUtc();
        ProductionRecord record;
        // The path has to be the one the program derives from XDG_STATE_HOME, which History points
        // at this same directory.
        ASSERT_TRUE(record.Open(dir.File("tessaro/production.sqlite"))) << record.Error();
        // Monday: rose completed with a 30 s stall, leaf's line lost at 40;
        // Tuesday: rose aborted at 120.
        auto run = record.StartRun("head-1", Design("rose.dst"), std::nullopt, At(0));
        record.AddEvent(*run, "stall", 100, 0, At(60));
        record.AddEvent(*run, "resumed", 100, 0, At(90));
        record.EndRun(*run, RunEnd::Completed, 500, At(600));
        run = record.StartRun("head-1", Design("leaf, big.dst", 300), std::nullopt, At(3600));
        record.EndRun(*run, RunEnd::LineLost, 40, At(3660));
        // At(0) is Monday 08:00:00, so 86400 seconds later is Tuesday at the same time. The run
        // lasts 100 seconds, shown as 0:01:40.
        run = record.StartRun("head-1", Design("rose.dst"), std::nullopt, At(86400));
        record.EndRun(*run, RunEnd::Aborted, 120, At(86400 + 100));
    }
    // The arguments go to the shell unquoted, so one string can hold several options. Error output
    // is joined to standard output for the refusal test, and TZ=UTC makes the program's days agree
    // with the fixture's.
    CliResult History(const std::string& args) {
        const std::string command = "env TZ=UTC XDG_STATE_HOME='" + dir.Path() +
                                    "' '" BIN_DIR "/tessaro-cli' history " + args + " 2>&1";
        CliResult result;
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[4096];
        // Reads until the command closes its output; closing the pipe sooner could cut it off in
        // the middle of writing.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            result.out.append(buffer, n);
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }
    TempDir dir;
};

TEST_F(HistoryCommandTest, TextListsRunsThenTotalsPerDesignAndDay) {
    const CliResult r = History("");
    ASSERT_EQ(r.status, 0) << r.out;
    // The run took 600 seconds and stood from 60 to 90, which leaves 570 seconds worked, or
    // 0:09:30.
    EXPECT_NE(r.out.find("2027-01-04 08:00:00  head-1  rose.dst  500 of 500 sequins  completed  "
                         "worked 0:09:30  stood 0:00:30  stalls 1"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("line lost at 40"), std::string::npos);
    const auto perDesign = r.out.find("Per design");
    const auto perDay = r.out.find("Per day");
    ASSERT_NE(perDesign, std::string::npos);
    ASSERT_NE(perDay, std::string::npos);
    // rose: two runs, 500 + 120 sequins, 570 s + 100 s worked.
    EXPECT_NE(r.out.find("rose.dst                     2       620    0:11:10    0:00:30       1"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("2027-01-05                   1       120    0:01:40    0:00:00       0"),
              std::string::npos)
        << r.out;
}

TEST_F(HistoryCommandTest, CsvAndJsonCarryTheSameFiguresForScripts) {
    // The same day as both bounds takes in that whole day and leaves out Tuesday's run.
    const CliResult csv = History("--since 2027-01-04 --until 2027-01-04 --csv");
    ASSERT_EQ(csv.status, 0) << csv.out;
    // The whole text is compared, so column order, row order and the quoting of a name with a
    // comma are all fixed here. The day row adds up both runs: 500 + 40 sequins and 570 + 60
    // seconds.
    EXPECT_EQ(csv.out,
              "row,key,machine,path,started,ended,end,end_sequin,resumed_after,continues_run,"
              "runs,sequins_worked,worked_s,stood_s,stalls\n"
              "run,rose.dst,head-1,/designs/rose.dst,2027-01-04 08:00:00,2027-01-04 08:10:00,"
              "completed,500,,,1,500,570,30,1\n"
              "run,\"leaf, big.dst\",head-1,\"/designs/leaf, big.dst\",2027-01-04 09:00:00,"
              "2027-01-04 09:01:00,line lost,40,,,1,40,60,0,0\n"
              "design,\"leaf, big.dst\",,,,,,,,,1,40,60,0,0\n"
              "design,rose.dst,,,,,,,,,1,500,570,30,1\n"
              "day,2027-01-04,,,,,,,,,2,540,630,30,1\n");
    // With no dates given, both rose runs count: 570 + 100 seconds worked.
    const CliResult json = History("--design rose.dst --json");
    ASSERT_EQ(json.status, 0) << json.out;
    EXPECT_NE(json.out.find("\"schema\": 1"), std::string::npos);
    EXPECT_NE(json.out.find("{\"design\": \"rose.dst\", \"runs\": 2, \"sequins_worked\": 620, "
                            "\"worked_s\": 670, \"stood_s\": 30, \"stalls\": 1}"),
              std::string::npos)
        << json.out;
    EXPECT_EQ(json.out.find("leaf"), std::string::npos);
}

// Covers a day that does not exist, two formats at once, an option without its value, a repeated
// option, a stray word and a date in another form. Each must exit with 2 and name the program.
TEST_F(HistoryCommandTest, RefusesWhatItCannotTake) {
    for (const char* args : {"--since 2027-02-30", "--json --csv", "--until",
                             "--design a --design b", "extra", "--since 04.01.2027"}) {
        const CliResult r = History(args);
        EXPECT_EQ(r.status, 2) << args << ": " << r.out;
        EXPECT_NE(r.out.find("tessaro-cli"), std::string::npos) << args;
    }
}

// Uses no fixture, so the state directory holds no database. That must be a success with empty
// lists, not an error.
TEST(HistoryCommand, NoRecordYetIsAnEmptyHistory) {
    TempDir dir;
    const std::string command =
        "env XDG_STATE_HOME='" + dir.Path() + "' '" BIN_DIR "/tessaro-cli' history --json";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    // pclose gives the raw wait status, which is 0 just when the command exited normally with code
    // 0.
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(out, "{\"schema\": 1, \"runs\": [],\n \"per_design\": [],\n \"per_day\": []}\n");
}

} // namespace
