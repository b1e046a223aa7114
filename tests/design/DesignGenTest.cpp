// The sample designs of tessaro-design-gen: they compile, and hold what the
// generator says they hold.
#include "design/DesignReplace.h"
#include "run/DesignStatistics.h"
#include "design/MoveListReader.h"
#include "run/PassStepper.h"
#include "run/RunSettings.h"
#include "design-gen/SampleDesigns.h"
#include "design-gen/SampleShapes.h"
#include "TestFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace {

struct CompiledFacts {
    int sequins = 0;      // records without an event flag
    int colourBlocks = 1; // 1 + colour-change records
    int longMoves = 0;    // run packets with the long flag
    DesignStatistics stats;
};

CompiledFacts Compile(const std::string& stitchPath, const std::string& compiledPath) {
    CompiledFacts facts;
    const DesignExport exported = ExportCompiledDesign(stitchPath, compiledPath);
    EXPECT_TRUE(exported.result.ok) << stitchPath << ": " << exported.result.Describe();
    DesignResult result;
    UniqueFd fd = OpenDesignPath(compiledPath, O_RDONLY, result);
    EXPECT_TRUE(result.ok);
    MoveListReader reader(fd.Get());
    MoveRecord record;
    while (reader.Next(record)) {
        if (record.IsColourChange())
            ++facts.colourBlocks;
        else if (!record.IsEnd())
            ++facts.sequins;
    }
    EXPECT_TRUE(reader.Error().ok);
    ResetRunSettings();
    ApplyFreshDesignSettings();
    RunSpeed speed;
    DesignPass pass(fd.Get(), PassMode::Run, true, speed);
    PassStep step;
    while (pass.Next(step))
        facts.longMoves += step.longMove;
    EXPECT_TRUE(WalkDesignStatistics(fd.Get(), facts.stats).ok);
    return facts;
}

TEST(DesignGen, SampleDesignsCompileToWhatTheyClaim) {
    TempDir dir;
    std::vector<WrittenSample> samples;
    const DesignResult result = WriteSampleDesigns(dir.File("samples"), samples);
    ASSERT_TRUE(result.ok) << result.Describe();
    ASSERT_EQ(samples.size(), SampleDesigns().size());

    int fewest = 1 << 30, most = 0, dst = 0, dsb = 0;
    for (const WrittenSample& sample : samples) {
        SCOPED_TRACE(sample.fileName);
        const CompiledFacts facts = Compile(sample.path, dir.File("compiled.dat"));
        EXPECT_EQ(facts.sequins, sample.sequins);
        EXPECT_EQ(facts.colourBlocks, sample.colourBlocks);
        EXPECT_GT(sample.colourBlocks, 1);
        EXPECT_EQ(facts.longMoves, sample.longMoves);
        EXPECT_EQ(facts.stats.moves, sample.sequins); // no colour change carries a sequin
        // Within the work area: X 340 mm, Y 400 mm; extents as claimed.
        EXPECT_LE(facts.stats.maxX - facts.stats.minX, 34000);
        EXPECT_LE(facts.stats.maxY - facts.stats.minY, 40000);
        EXPECT_EQ(facts.stats.maxX - facts.stats.minX, 10 * (sample.max.x - sample.min.x));
        EXPECT_EQ(facts.stats.maxY - facts.stats.minY, 10 * (sample.max.y - sample.min.y));
        fewest = std::min(fewest, sample.sequins);
        most = std::max(most, sample.sequins);
        (sample.kind == StitchKind::DST ? dst : dsb) += 1;
    }
    EXPECT_LT(fewest, 1000);
    EXPECT_EQ(most, 20000);
    EXPECT_GT(dst, 0);
    EXPECT_GT(dsb, 0);
    // Long moves only where the letters' strokes jump.
    for (const WrittenSample& sample : samples)
        EXPECT_EQ(sample.longMoves, sample.fileName == "sample-letters.dsb" ? 3 : 0)
            << sample.fileName;
}

TEST(DesignGen, OutputIsDeterministicAndBothFormatsAgree) {
    TempDir dir;
    std::vector<WrittenSample> first, second;
    ASSERT_TRUE(WriteSampleDesigns(dir.File("a"), first).ok);
    ASSERT_TRUE(WriteSampleDesigns(dir.File("b"), second).ok);
    for (const WrittenSample& sample : first)
        EXPECT_EQ(ReadWholeFile(sample.path), ReadWholeFile(dir.File("b/" + sample.fileName)))
            << sample.fileName;

    // The star as DST and as DSB compiles to the same move list.
    ASSERT_TRUE(ExportCompiledDesign(dir.File("a/sample-star.dst"), dir.File("dst.dat")).result.ok);
    ASSERT_TRUE(ExportCompiledDesign(dir.File("a/sample-star.dsb"), dir.File("dsb.dat")).result.ok);
    EXPECT_EQ(ReadWholeFile(dir.File("dst.dat")), ReadWholeFile(dir.File("dsb.dat")));
}

TEST(DesignGen, TravelsAreSplitIntoRecordsOfAtMostTenMillimetres) {
    // Two sequins 95 mm apart on both axes, then one 1 mm further.
    const SequinDesign design{"T", {{{0, 0}, {950, -950}, {960, -950}}}};
    for (const StitchKind kind : {StitchKind::DST, StitchKind::DSB}) {
        const EncodedStitchFile file = EncodeSequinStitchFile(design, kind);
        EXPECT_EQ(file.sequins, 3);
        EXPECT_EQ(file.longMoves, 1);
        TempDir dir;
        ASSERT_TRUE(WriteStitchFile(dir.File("t"), file).ok);
        const CompiledFacts facts = Compile(dir.File("t"), dir.File("t.dat"));
        EXPECT_EQ(facts.sequins, 3);
        EXPECT_EQ(facts.longMoves, 1);
        EXPECT_EQ(facts.stats.maxX, 9600);
        EXPECT_EQ(facts.stats.minY, -9500);
    }
}

TEST(DesignGen, GridHasTheCountAndBandsAsked) {
    const std::vector<SequinBlock> grid = SequinGrid(1001, 10, 20, 4);
    std::size_t total = 0;
    for (const SequinBlock& block : grid)
        total += block.size();
    EXPECT_EQ(total, 1001u);
    ASSERT_EQ(grid.size(), 4u);
    EXPECT_EQ(grid[0].size(), 260u); // 26 rows of 10 per band, 101 rows in all
    EXPECT_EQ(grid[3].size(), 221u);
    // Every other row runs backwards: row 1 starts where row 0 ends.
    EXPECT_EQ(grid[0][9], (StitchPoint{180, 0}));
    EXPECT_EQ(grid[0][10], (StitchPoint{180, 20}));
    EXPECT_EQ(grid[3].back(), (StitchPoint{0, 2000})); // the single sequin of row 100
}

} // namespace
