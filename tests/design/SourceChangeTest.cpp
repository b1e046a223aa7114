// A stitch file that changes while it is compiled (another program still
// writing it) is refused by every way of compiling it: nothing is written,
// nothing replaced, and the message says why. The change is made by the
// test between two records of the decoding, not left to a race.
#include "StitchBuilders.h"
#include "TestFiles.h"
#include "design/CompiledDesign.h"
#include "design/DesignInput.h"
#include "design/DesignLoadFile.h"
#include "design/DesignReplace.h"
#include "design/StitchFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Enough drops that the decoder reads the file in more than one block.
constexpr int DROPS = 60000;
// The record at which the other program rewrites the file.
constexpr std::int64_t CHANGED_AT = 10;

Bytes Drops(int dx) {
    DstBuilder dst;
    dst.SequinModeToggle();
    for (int i = 0; i < DROPS; ++i)
        dst.SequinDrop(dx, 1);
    return dst.End().Data();
}

std::string g_changing;
Bytes g_changedTo;

void RewriteAtRecord(std::int64_t record) {
    if (record == CHANGED_AT)
        WriteWholeFile(g_changing, g_changedTo);
}

struct RecordHook {
    RecordHook(const std::string& path, const Bytes& changedTo) {
        g_changing = path;
        g_changedTo = changedTo;
        SetStitchRecordHookForTesting(RewriteAtRecord);
    }
    ~RecordHook() { SetStitchRecordHookForTesting(nullptr); }
};

bool SaysItChanged(const DesignResult& result) {
    return !result.ok && result.message.find("changed while it was compiled") != std::string::npos;
}

TEST(SourceChange, AStitchFileRewrittenWhileItIsCompiledIsRefused) {
    // The same length, other moves: a mixed design would look whole.
    const Bytes before = Drops(5);
    const Bytes after = Drops(-7);
    ASSERT_EQ(before.size(), after.size());
    ASSERT_GT(before.size(), 2 * DESIGN_IO_BLOCK);

    struct Case {
        const char* what;
        // Compiles `stitch`, with `out` as the output where there is one.
        std::function<DesignResult(const std::string& stitch, const std::string& out)> compile;
    };
    const Case cases[] = {
        {"in place, as Design Load does",
         [](const std::string& stitch, const std::string&) {
             return CompileDesignInPlace(stitch).result;
         }},
        {"into the design of a kept original",
         [](const std::string& stitch, const std::string& out) {
             return CompileDesignTo(stitch, out).result;
         }},
        {"privately, for read-only media",
         [](const std::string& stitch, const std::string&) {
             UniqueFd design;
             const DesignResult result = CompileDesignPrivately(stitch, {}, design).result;
             EXPECT_EQ(result.ok, design.IsOpen());
             return result;
         }},
        {"tessaro-cli compile IN OUT",
         [](const std::string& stitch, const std::string& out) {
             return ExportCompiledDesign(stitch, out).result;
         }},
        {"the whole load", [](const std::string& stitch,
                              const std::string&) { return PrepareDesignForLoad(stitch).result; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string stitch = dir.File("s.dst");
        const std::string out = dir.File("out.dat");
        WriteWholeFile(stitch, before);
        {
            RecordHook hook(stitch, after);
            const DesignResult result = c.compile(stitch, out);
            EXPECT_TRUE(SaysItChanged(result)) << result.Describe();
        }
        EXPECT_EQ(ReadWholeFile(stitch), after) << "the stitch file was replaced";
        EXPECT_FALSE(FileExists(out));
        for (const std::string& name : ListFolder(dir.Path()))
            EXPECT_TRUE(name == "s.dst" || name == "tessaro-originals") << name;
        if (FileExists(dir.File("tessaro-originals"))) {
            EXPECT_TRUE(ListFolder(dir.File("tessaro-originals")).empty())
                << "an original kept of a file that was not compiled";
        }

        // Left alone, the same file compiles.
        const DesignResult again = c.compile(stitch, out);
        EXPECT_TRUE(again.ok) << again.Describe();
    }
}

} // namespace
