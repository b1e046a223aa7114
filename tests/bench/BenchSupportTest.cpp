// What the bench programs share: the sequin grid the drawing benches draw
// and how they open it, the hidden child command line of the benches that
// measure in child processes, and the figures a child hands its parent.
#include "BenchCommandLine.h"
#include "DrawingDesigns.h"
#include "FileBaselines.h"
#include "TestFiles.h"
#include "design/DesignReplace.h"
#include "run/DesignStatistics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// 100 sequins in rows of 5, 1 mm apart: twenty rows, 4 x 19 mm; ten colour
// blocks of two rows give nine colour changes, and the move list ends with
// its end record.
TEST(BenchDrawingDesigns, TheGridHasTheSequinsBlocksAndSizeAsked) {
    TempDir dir;
    const std::string dst = dir.File("grid.dst");
    const EncodedStitchFile stitch = benchsupport::WriteSequinGridDst("bench-test", dst, 100, 5);
    EXPECT_EQ(stitch.sequins, 100);
    EXPECT_EQ(stitch.colourChanges, 9);
    EXPECT_EQ(ReadWholeFile(dst), stitch.bytes);

    const std::string compiled = dir.File("grid.dat");
    ASSERT_TRUE(ExportCompiledDesign(dst, compiled).result.ok);
    DesignHeader header;
    const UniqueFd fd = benchsupport::OpenCompiledDesign("bench-test", compiled, header);
    DesignStatistics stats;
    ASSERT_TRUE(WalkDesignStatistics(fd.Get(), stats).ok);
    EXPECT_EQ(stats.records, 100 + 9 + 1);
    EXPECT_EQ(stats.colourBlocks, 10);
    EXPECT_EQ(stats.maxX - stats.minX, 400); // 0.01 mm
    EXPECT_EQ(stats.maxY - stats.minY, 1900);
}

TEST(BenchDrawingDesignsDeathTest, FailuresEndTheBenchNamingIt) {
    TempDir dir;
    DesignHeader header;
    EXPECT_EXIT(benchsupport::OpenCompiledDesign("bench-test", dir.File("none.dat"), header),
                testing::ExitedWithCode(1), "^bench-test: ");
    EXPECT_EXIT(benchsupport::WriteSequinGridDst("bench-test", dir.File("no/such/grid.dst"), 1, 1),
                testing::ExitedWithCode(1), "^bench-test: ");
}

std::vector<std::string> g_childArguments;

int RecordChild(const std::string& what, const std::string& a, const std::string& b) {
    g_childArguments = {what, a, b};
    return 7;
}

int Check(std::vector<std::string> words, bool withChild) {
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    benchsupport::BenchArguments arguments{.usage = "usage: bench-test\n"};
    if (withChild)
        arguments.child = RecordChild;
    return benchsupport::CheckBenchCommandLine(static_cast<int>(argv.size()), argv.data(),
                                               arguments);
}

TEST(BenchChildRuns, TheChildCommandLineRunsTheChildWithItsWords) {
    g_childArguments.clear();
    EXPECT_EQ(Check({"bench-test", "--child", "copy", "in", "out"}, true), 7);
    EXPECT_EQ(g_childArguments, (std::vector<std::string>{"copy", "in", "out"}));

    g_childArguments.clear();
    const struct {
        std::vector<std::string> words;
        bool withChild;
        int status;
    } refused[] = {
        {{"bench-test", "--child", "copy", "in", "out"}, false, 2},
        {{"bench-test", "--child", "copy", "in"}, true, 2},
        {{"bench-test", "--child", "copy", "in", "out", "more"}, true, 2},
        {{"bench-test"}, true, benchsupport::BENCH_RUN},
    };
    for (const auto& c : refused) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(Check(c.words, c.withChild), c.status) << c.words.size();
        testing::internal::GetCapturedStderr();
    }
    EXPECT_TRUE(g_childArguments.empty());
}

// The parent reads "seconds peakKb" (BestOfChildRuns); the status says
// whether the work succeeded.
TEST(BenchChildRuns, AChildPrintsItsTimeAndPeakMemory) {
    for (const bool succeeds : {true, false}) {
        testing::internal::CaptureStdout();
        const int status = benchsupport::TimeChildRun([&] { return succeeds; });
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, succeeds ? 0 : 1);
        double seconds = -1;
        long peakKb = -1;
        char end = 0;
        ASSERT_EQ(std::sscanf(printed.c_str(), "%lf %ld%c", &seconds, &peakKb, &end), 3) << printed;
        EXPECT_GE(seconds, 0);
        EXPECT_LT(seconds, 1);
        EXPECT_GT(peakKb, 0);
        EXPECT_EQ(end, '\n');
    }
}

} // namespace
