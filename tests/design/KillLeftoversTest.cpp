// A process killed at any point of a compile in place leaves the stitch file
// or the whole compiled design, and no working file that outlives the next
// load: a child is stopped at each stage of the replacement through the test
// seam, killed there, and the folder is looked at.
#include "design/DesignLoadFile.h"
#include "design/DesignReplace.h"
#include "design/KeptOriginal.h"
#include "design/MoveListReader.h"
#include "design/WorkingFile.h"
#include "StitchBuilders.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int g_stageOut = -1;
int g_holdIn = -1;

// Tells the parent the stage, then waits to be let on (or killed).
void ReportAndWait(ReplaceStage stage) {
    const char byte = static_cast<char>(stage);
    if (::write(g_stageOut, &byte, 1) != 1)
        ::_exit(3);
    char go = 0;
    if (::read(g_holdIn, &go, 1) != 1)
        ::_exit(4);
}

Bytes Design() {
    DstBuilder dst;
    dst.SequinModeToggle();
    for (int i = 0; i < 20000; ++i)
        dst.SequinDrop(i % 9 - 4, 2);
    return dst.End().Data();
}

// Runs the compile in a child and kills it at the `killAt`-th stage event
// (never when there are fewer). Returns the number of stage events seen.
int CompileKilledAt(const std::string& path, int killAt, bool unnamed) {
    int stage[2];
    int hold[2];
    if (::pipe(stage) != 0 || ::pipe(hold) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(stage[0]);
        ::close(hold[1]);
        g_stageOut = stage[1];
        g_holdIn = hold[0];
        DisableUnnamedWorkingFilesForTesting(!unnamed);
        SetReplaceStageHookForTesting(ReportAndWait);
        ::_exit(CompileDesignInPlace(path).result.ok ? 0 : 1);
    }
    ::close(stage[1]);
    ::close(hold[0]);
    int seen = 0;
    char byte = 0;
    while (::read(stage[0], &byte, 1) == 1) {
        if (seen++ == killAt) {
            ::kill(child, SIGKILL);
            break;
        }
        if (::write(hold[1], "g", 1) != 1)
            break;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(stage[0]);
    ::close(hold[1]);
    return seen;
}

TEST(KillLeftovers, ACompileKilledAtAnyStageLeavesNothingTheNextLoadKeeps) {
    const Bytes stitch = Design();
    for (const bool unnamed : {true, false}) {
        // Stages: the working file made, the keep's working file made, the
        // design's working file synced, named, renamed over the design.
        for (int killAt = 0; killAt < 6; ++killAt) {
            const std::string where = std::string(unnamed ? "unnamed" : "hidden name") +
                                      " working file, kill at stage " + std::to_string(killAt);
            TempDir dir;
            const std::string path = dir.File("design.dst");
            WriteWholeFile(path, stitch);
            const int stages = CompileKilledAt(path, killAt, unnamed);
            EXPECT_EQ(stages, std::min(killAt + 1, 5)) << where;

            // Whatever is left over carries the working files' hidden prefix,
            // never a design's extension.
            for (const std::string& name : ListFolder(dir.Path())) {
                if (name != "design.dst" && name != KEPT_ORIGINALS_FOLDER) {
                    EXPECT_EQ(name.rfind(WORKING_FILE_PREFIX, 0), 0u) << where << ": " << name;
                }
            }
            const Bytes left = ReadWholeFile(path);
            EXPECT_TRUE(left == stitch || left.size() == 512 + 12 * 20001u)
                << where << ": the design is neither the stitch file nor the whole compile";

            // The next load.
            const DesignLoadFile next = PrepareDesignForLoad(path);
            ASSERT_TRUE(next.result.ok) << where << ": " << next.result.Describe();
            EXPECT_EQ(ListFolder(dir.Path()),
                      (std::vector<std::string>{"design.dst", KEPT_ORIGINALS_FOLDER}))
                << where;
            EXPECT_EQ(ListFolder(dir.File(KEPT_ORIGINALS_FOLDER)),
                      std::vector<std::string>{"design.dst"})
                << where;
            EXPECT_EQ(ReadWholeFile(dir.File(std::string(KEPT_ORIGINALS_FOLDER) + "/design.dst")),
                      stitch)
                << where;
            DesignResult opened;
            UniqueFd fd = OpenDesignPath(path, O_RDONLY, opened);
            EXPECT_TRUE(CheckCompiledDesign(fd.Get()).ok) << where;
        }
    }
}

TEST(KillLeftovers, ASweepLeavesTheFilesOfALiveWriterAndOthersAlone) {
    TempDir dir;
    DisableUnnamedWorkingFilesForTesting(true);
    DesignResult result;
    {
        WorkingFile live = WorkingFile::Create(dir.Path(), 0600, result);
        ASSERT_TRUE(result.ok) << result.Describe();
        WriteWholeFile(dir.File(".tessaro-abc"), Bytes{1});    // not a working file's name
        WriteWholeFile(dir.File(".tessaro-ABCDEF"), Bytes{1}); // one whose writer is gone
        SweepStaleWorkingFiles(dir.Path());
        const std::vector<std::string> names = ListFolder(dir.Path());
        EXPECT_EQ(names.size(), 2u) << "the live working file and the other name stay";
        EXPECT_EQ(std::count(names.begin(), names.end(), ".tessaro-ABCDEF"), 0);
    }
    DisableUnnamedWorkingFilesForTesting(false);
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{".tessaro-abc"})
        << "an unfinished working file is removed by its own process";
}

} // namespace
