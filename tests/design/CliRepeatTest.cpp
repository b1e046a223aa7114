/*
 * Holds the command line's repeat against the repeat step run directly: StepInPlace loads a design
 * into the run-setting globals and runs the step on its own copy, and the command's output must
 * have the same bytes. The fixture gives each test a temporary folder and turns bare file names
 * into a command line. Other tests read the connecting move out of the result, or check that
 * refusals exit with 2 and leave the folder as it was.
 */
#include "CliRunner.h"
#include "design/DesignReplace.h"
#include "design/KeptOriginal.h"
#include "run/DesignStatistics.h"
#include "run/RepeatStep.h"
#include "run/RunSettings.h"
#include "StitchBuilders.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

// Three colour blocks whose changes carry movement; 3.4 x 1.9 mm.
Bytes SmallDesign() {
    CompiledBuilder design;
    design.Origin().Move(200, 0).Move(0, 150).ColorChange(50, -30).Move(100, 100);
    design.ColorChange(-60, 10).Move(30, 30).Move(10, -200).End();
    return design.Data();
}

// What the window leaves on disk: the design loaded, the dialog closed with
// the arrangement, the repeat step run in place.
Bytes StepInPlace(const Bytes& design, int countX, int countY, int gapXIndex = 1,
                  int gapYIndex = 1) {
    TempDir dir;
    const std::string path = dir.File("design.dat");
    WriteWholeFile(path, design);
    DesignResult result;
    UniqueFd fd = OpenDesignPath(path, O_RDONLY, result);
    DesignHeader header;
    DesignStatistics stats;
    EXPECT_TRUE(ReadDesignHeader(fd.Get(), header).ok);
    // The settings are globals and keep the values of an earlier call, so they are reset before
    // the header and the statistics are applied.
    ResetRunSettings();
    ApplyDesignHeader(header);
    EXPECT_TRUE(WalkDesignStatistics(fd.Get(), stats).ok);
    ApplyDesignStatistics(stats);
    // Set after both Apply calls, so that nothing taken from the design can replace the requested
    // arrangement.
    g_repeatCountX = countX;
    g_repeatCountY = countY;
    g_repeatIntervalXIndex = gapXIndex;
    g_repeatIntervalYIndex = gapYIndex;
    const RepeatResult step =
        RunRepeatStep(path, RepeatInputsFromRunSettings(stats.colourBlocks, header.recordCount));
    EXPECT_TRUE(step.result.ok) << step.Describe();
    return ReadWholeFile(path);
}

class CliRepeat : public ::testing::Test {
protected:
    std::string File(const std::string& name) const { return m_dir.File(name); }

    // Both names are taken inside the test's folder and quoted. The options are added as they are,
    // so that they split into separate arguments.
    CliRun Repeat(const std::string& in, const std::string& out, const std::string& options) {
        return RunCli("repeat " + Quote(File(in)) + " " + Quote(File(out)) + " " + options);
    }

    TempDir m_dir;
};

TEST_F(CliRepeat, BuildRestoreAndUnchangedAreWhatTheStepLeaves) {
    const Bytes single = SmallDesign();
    WriteWholeFile(File("single.dat"), single);

    CliRun run = Repeat("single.dat", "arranged.dat", "--count 3x2 --gap-x 50 --gap-y 5");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.err), 1);
    EXPECT_NE(run.err.find("built a 3 x 2 arrangement"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
    const Bytes arranged = ReadWholeFile(File("arranged.dat"));
    // A gap of 50 mm is index 5 and a gap of 5 mm is index 0. Index 1, the default of StepInPlace,
    // is the 10 mm the command uses when no gap is given.
    EXPECT_EQ(arranged, StepInPlace(single, 3, 2, 5, 0));
    EXPECT_EQ(ReadWholeFile(File("single.dat")), single);

    run = Repeat("arranged.dat", "restored.dat", "--count 1x1");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("restored the single design"), std::string::npos) << run.err;
    // The single design comes back byte for byte from the arranged file alone, so the arrangement
    // has to carry all of it.
    EXPECT_EQ(ReadWholeFile(File("restored.dat")), single);

    struct Case {
        const char* in;
        const char* count;
        const char* says;
    };
    // Nothing to do is still a success: the output is written as a plain copy of the input. Both
    // cases write copy.dat, so it is compared within its own round.
    const Case unchanged[] = {{"arranged.dat", "2x2", "already holds an arrangement"},
                              {"single.dat", "1x1", "1 x 1 on a single design"}};
    for (const Case& c : unchanged) {
        run = Repeat(c.in, "copy.dat", std::string("--count ") + c.count);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(ReadWholeFile(File("copy.dat")), ReadWholeFile(File(c.in))) << c.in;
    }
    EXPECT_EQ(ReadWholeFile(File("arranged.dat")), arranged);
    EXPECT_EQ(ListFolder(m_dir.Path()),
              (std::vector<std::string>{"arranged.dat", "copy.dat", "restored.dat", "single.dat"}));
}

TEST_F(CliRepeat, TheGapsReachTheMoves) {
    // The connecting move of 2 x 1: back by the copied (-200, -150), on by
    // 200 wide + the gap.
    CompiledBuilder builder;
    builder.Origin().Move(200, 0).Move(0, 150).End();
    WriteWholeFile(File("d.dat"), builder.Data());
    struct Case {
        const char* options;
        MoveRecord move;
    };
    // In the third case the needle goes back by (-200, -150) and then a further 150 high + 500 gap
    // in negative y, -800 in all. The x gap plays no part there, nor the y gap in the first two.
    const Case cases[] = {{"--count 2x1", {-200 + 200 + 1000, -150, 0}},
                          {"--gap-x 30 --count 2x1", {-200 + 200 + 3000, -150, 0}},
                          {"--count 1x2 --gap-y 5", {-200, -150 - (150 + 500), 0}}};
    for (const Case& c : cases) {
        const CliRun run = Repeat("d.dat", "out.dat", c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        const Bytes out = ReadWholeFile(File("out.dat"));
        // Records are 12 bytes. The origin and the two moves are records 0 to 2, so the connecting
        // move is record 3, where the single design had its end.
        const MoveRecord move = ParseMoveRecord(out.data() + MOVE_LIST_OFFSET + 3 * 12);
        EXPECT_EQ(move.x, c.move.x) << c.options;
        EXPECT_EQ(move.y, c.move.y) << c.options;
        EXPECT_EQ(move.flags, 0u) << c.options;
    }
}

TEST_F(CliRepeat, AStitchFileIsCompiledAsALoadWouldAndLeftAlone) {
    DstBuilder dst;
    dst.SequinModeToggle().SequinDrop(0, 0);
    for (int i = 0; i < 50; ++i)
        dst.SequinDrop(i % 2 ? 10 : -10, 2);
    dst.ColorChange(3, 4).SequinDrop(5, 0).End();
    const Bytes stitch = dst.Data();
    WriteWholeFile(File("design.dst"), stitch);
    WriteWholeFile(File("reference.dst"), stitch);
    // Compiles a second copy where it lies, so reference.dst then holds compiled data despite its
    // name, while design.dst stays as input for the command.
    ASSERT_TRUE(CompileDesignInPlace(File("reference.dst")).result.ok);
    const Bytes compiled = ReadWholeFile(File("reference.dst"));

    const CliRun run = Repeat("design.dst", "out.dat", "--count 2x3");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadWholeFile(File("out.dat")), StepInPlace(compiled, 2, 3));
    EXPECT_EQ(ReadWholeFile(File("design.dst")), stitch);
    EXPECT_EQ(ListFolder(m_dir.Path()),
              (std::vector<std::string>{"design.dst", "out.dat", "reference.dst",
                                        KEPT_ORIGINALS_FOLDER}));
}

TEST_F(CliRepeat, RefusalsExitWithTwoOneLineAndNoOutput) {
    // 100 mm wide: four copies with 10 mm gaps need 440 mm of 340.
    CompiledBuilder wide;
    wide.Origin().Move(10000, 0).End();
    WriteWholeFile(File("wide.dat"), wide.Data());
    CompiledBuilder noEnd;
    noEnd.Origin().Move(10, 10);
    WriteWholeFile(File("noend.dat"), noEnd.Data());
    WriteWholeFile(File("empty.dst"), DstBuilder().End().Data());
    WriteWholeFile(File("single.dat"), SmallDesign());
    // Taken once the inputs are written and before the first run, so any output or temporary file
    // of a refused run shows up as a difference.
    const std::vector<std::string> before = ListFolder(m_dir.Path());
    struct Case {
        const char* in;
        const char* out;
        const char* count;
        const char* message;
    };
    // The needed size counts a gap for every copy, the last one included: 4 x (100 + 10) = 440 mm
    // across and 1 x (0 + 10) = 10 mm down.
    const Case cases[] = {
        {"wide.dat", "out.dat", "4x1", "does not fit the work area: it needs 440.00 x 10.00 mm"},
        {"noend.dat", "out.dat", "2x1", "without an end record"},
        {"empty.dst", "out.dat", "2x1", "holds no sequin drops"},
        {"missing.dat", "out.dat", "2x1", "cannot open"},
        {"single.dat", "single.dat", "2x1", "is the input file itself"},
        {"single.dat", "no-such-folder/out.dat", "2x1", "no-such-folder"},
    };
    for (const Case& c : cases) {
        const CliRun run = Repeat(c.in, c.out, std::string("--count ") + c.count);
        EXPECT_EQ(run.status, 2) << c.in;
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(ListFolder(m_dir.Path()), before) << c.in;
    }
    EXPECT_EQ(ReadWholeFile(File("single.dat")), SmallDesign());
}

// The files a and b are never created, so the usage line shows that the arguments were refused
// before a missing file could be. The list covers missing and extra arguments, counts out of range
// or malformed, a gap that is not on offer, a repeated option and an unknown one.
TEST_F(CliRepeat, BadUsageExitsWithTwoAndTheUsageLine) {
    for (const char* options :
         {"repeat", "repeat a", "repeat a b", "repeat a b --count", "repeat a b --count 9x1",
          "repeat a b --count 0x2", "repeat a b --count 2", "repeat a b --count 2x2x",
          "repeat a b --count 2x2 --gap-x 7", "repeat a b --count 2x2 --gap-y",
          "repeat a b --count 2x2 --count 3x3", "repeat a --count 2x2", "repeat a b c --count 2x2",
          "repeat a b --count 2x2 --fast"}) {
        const CliRun run = RunCli(options);
        EXPECT_EQ(run.status, 2) << options;
        EXPECT_NE(run.err.find("usage: tessaro-cli repeat FILE OUT --count NXxNY"),
                  std::string::npos)
            << options << ": " << run.err;
    }
}

} // namespace
