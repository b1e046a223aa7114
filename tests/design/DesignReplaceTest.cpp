/*
 * Exercises compiling a stitch file in place, exporting it to a separate file, and atomically
 * replacing a file, all on real files in temporary folders. A test typically builds stitch bytes
 * in memory, writes them to disk, makes one call, then compares the bytes on disk and the folder
 * listing with what should be there. The listing matters as much as the result: it shows a
 * leftover working file or an unwanted folder of kept originals. Write failures come from a
 * process-wide test setting, so a scoped guard has to turn it off before anything else is
 * compiled.
 */
#include "design/DesignReplace.h"
#include "design/KeptOriginal.h"
#include "design/MoveListReader.h"
#include "StitchBuilders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Builds a small valid DST file: sequin mode on, the drops, then the end. The x step cycles from
// -5 to 5 and sums to zero over eleven drops, so x stays near the start while y grows by 3 a drop.
// Equal counts give equal bytes, so a test can call this again to get the expected content.
Bytes SequinDesign(int drops) {
    DstBuilder dst;
    dst.SequinModeToggle();
    for (int i = 0; i < drops; ++i)
        dst.SequinDrop(i % 11 - 5, 3);
    dst.End();
    return dst.Data();
}

// Limits a simulated write failure to one scope. The destructor passes -1, which turns the failure
// off even when an assertion leaves the test early; otherwise later tests would inherit it.
class WriteFailureGuard {
public:
    explicit WriteFailureGuard(std::int64_t bytes) { InjectWriteFailureForTesting(bytes); }
    ~WriteFailureGuard() { InjectWriteFailureForTesting(-1); }
};

TEST(CompileInPlace, ReplacesTheStitchFileUnderItsName) {
    TempDir dir;
    const std::string path = dir.File("star.dst");
    WriteWholeFile(path, SequinDesign(40));
    const CompiledConversion compiled = CompileDesignInPlace(path);
    ASSERT_TRUE(compiled.result.ok) << compiled.result.Describe();
    // 40 drops plus the end record make 41; switching sequin mode on adds no record.
    EXPECT_EQ(compiled.recordCount, 41);
    EXPECT_EQ(ListFolder(dir.Path()), (std::vector<std::string>{"star.dst", KEPT_ORIGINALS_FOLDER}))
        << "no working file is left, and the original is kept";

    const Bytes after = ReadWholeFile(path);
    // The compiled file is a 512-byte header followed by 12 bytes per record: 512 + 12 * 41 =
    // 1004.
    ASSERT_EQ(after.size(), 512u + 12u * 41u);
    DesignResult result;
    UniqueFd fd = OpenDesignPath(path, O_RDONLY, result);
    EXPECT_TRUE(IsCompiledDesign(fd.Get()));
    std::int64_t records = 0;
    // Counts the records again from the file on disk, so the number reported by the compile is not
    // the only evidence.
    EXPECT_TRUE(CheckCompiledDesign(fd.Get(), &records).ok);
    EXPECT_EQ(records, 41);
}

TEST(CompileInPlace, RefusesADesignTheMachineCannotTakeBeforeReplacingIt) {
    // 60 jumps of 12.1 mm outside sequin mode sum into one 726 mm move:
    // more than a move packet carries. The load would refuse the compiled
    // design, so the compile refuses it and the stitch file stays.
    DstBuilder dst;
    // Sequin mode is switched off after the first drop, so the jumps that follow place no sequins
    // and only add up: 60 * 121 = 7260 units of 0.1 mm, or 726 mm. The next drop, after the mode
    // is on again, has to cover that distance in one move.
    dst.SequinModeToggle().SequinDrop(0, 0).SequinModeToggle();
    for (int i = 0; i < 60; ++i)
        dst.Jump(121, 0);
    dst.SequinModeToggle().SequinDrop(1, 0).End();
    TempDir dir;
    const std::string path = dir.File("far.dst");
    WriteWholeFile(path, dst.Data());
    const CompiledConversion compiled = CompileDesignInPlace(path);
    EXPECT_FALSE(compiled.result.ok);
    EXPECT_NE(compiled.result.message.find("655.35 mm"), std::string::npos)
        << compiled.result.Describe();
    EXPECT_NE(compiled.result.message.find("split the jump in the embroidery program"),
              std::string::npos)
        << compiled.result.Describe();
    EXPECT_EQ(ReadWholeFile(path), dst.Data());
    // The refusal comes before anything is kept, so there is no folder of originals either.
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"far.dst"});
    // Export has to apply the same limit as the compile in place, and must not leave a partial
    // output file.
    EXPECT_FALSE(ExportCompiledDesign(path, dir.File("out.dat")).result.ok);
    EXPECT_FALSE(FileExists(dir.File("out.dat")));
}

// A name without a folder part still needs a folder for the working file and the kept original,
// and that has to be the current one.
TEST(CompileInPlace, WorksWithABareNameInTheCurrentFolder) {
    TempDir dir;
    WriteWholeFile(dir.File("a.dst"), SequinDesign(3));
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    const CompiledConversion compiled = CompileDesignInPlace("a.dst");
    // The current folder belongs to the whole process. It is restored before the result is
    // asserted, because a failed ASSERT returns at once and would leave later tests running in a
    // temporary folder.
    ASSERT_EQ(::chdir(previous), 0);
    ASSERT_TRUE(compiled.result.ok) << compiled.result.Describe();
    EXPECT_EQ(ReadWholeFile(dir.File("a.dst")).size(), 512u + 12u * 4u);
}

TEST(CompileInPlace, WriteFailureAnywhereLeavesTheOriginal) {
    // Fails the first write, one inside the move list, the last record and
    // the header patch at the very end.
    const Bytes original = SequinDesign(30000); // about 360 KiB of output
    // 30000 drops and the end record: 512 + 12 * 30001 = 360524 bytes, not counting the header
    // patch, which rewrites bytes already written.
    const std::int64_t outputSize = 512 + 12 * 30001;
    // The budget is the number of bytes written before the failure. 511 stops one byte short of a
    // full header, and outputSize - 1 one byte short of the full last record. The last two let the
    // whole file through and fail in the header patch, after 0 and 75 of its bytes.
    for (std::int64_t budget : {std::int64_t{0}, std::int64_t{511}, std::int64_t{70000},
                                outputSize - 1, outputSize, outputSize + 75}) {
        TempDir dir;
        const std::string path = dir.File("design.dst");
        WriteWholeFile(path, original);
        CompiledConversion compiled;
        {
            // The inner block ends the failure before the checks below and before the next round
            // writes its input; the result is declared outside so that it outlives the guard.
            WriteFailureGuard failure(budget);
            compiled = CompileDesignInPlace(path);
        }
        EXPECT_FALSE(compiled.result.ok) << "budget " << budget;
        EXPECT_NE(compiled.result.message.find("write error"), std::string::npos)
            << compiled.result.message;
        EXPECT_EQ(ReadWholeFile(path), original) << "budget " << budget;
        EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"design.dst"})
            << "no working file is left behind, budget " << budget;
    }
    TempDir dir;
    WriteWholeFile(dir.File("d.dst"), original);
    EXPECT_TRUE(CompileDesignInPlace(dir.File("d.dst")).result.ok) << "the seam is off again";
}

TEST(CompileInPlace, RefusedStitchFileIsUntouched) {
    DstBuilder noEnd;
    noEnd.SequinModeToggle().SequinDrop(1, 1);
    DstBuilder endFirst;
    endFirst.End();
    // Three ways to be refused: drops without an end, an end with no sequin before it, and 100
    // bytes of 7, which is shorter than a DST header. The round brackets matter, as braces would
    // make a file of two bytes.
    for (const Bytes& bad : {noEnd.Data(), endFirst.Data(), Bytes(100, 7)}) {
        TempDir dir;
        WriteWholeFile(dir.File("bad.dst"), bad);
        EXPECT_FALSE(CompileDesignInPlace(dir.File("bad.dst")).result.ok);
        EXPECT_EQ(ReadWholeFile(dir.File("bad.dst")), bad);
        EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"bad.dst"});
    }
}

// Here the input has the very name the compile would use for its working file. Creating the
// working file under that name would empty the design while it is still being read, so the full
// count of 11 records shows that the input survived until it was read.
TEST(CompileInPlace, DesignNamedLikeTheWorkingFileIsNotTruncated) {
    TempDir dir;
    const std::string path = dir.File(CONVERSION_WORKING_FILE);
    WriteWholeFile(path, SequinDesign(10));
    const CompiledConversion compiled = CompileDesignInPlace(path);
    ASSERT_TRUE(compiled.result.ok) << compiled.result.Describe();
    EXPECT_EQ(compiled.recordCount, 11);
    EXPECT_EQ(ListFolder(dir.Path()),
              (std::vector<std::string>{CONVERSION_WORKING_FILE, KEPT_ORIGINALS_FOLDER}));
    EXPECT_EQ(ReadWholeFile(path).size(), 512u + 12u * 11u);
}

TEST(CompileInPlace, KeepsThePermissionsOfTheDesign) {
    TempDir dir;
    const std::string path = dir.File("shared.dst");
    WriteWholeFile(path, SequinDesign(3));
    // The replacement is a new file, so the mode has to be carried over to it. 0664 is a telling
    // value: the common umask of 022 would drop group write from a newly created file, whereas
    // chmod is not affected by the umask.
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    ASSERT_TRUE(CompileDesignInPlace(path).result.ok);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 0777, 0664u);
}

TEST(CompileInPlace, MissingFileIsReported) {
    TempDir dir;
    const CompiledConversion compiled = CompileDesignInPlace(dir.File("none.dst"));
    EXPECT_FALSE(compiled.result.ok);
    EXPECT_NE(compiled.result.message.find("cannot open"), std::string::npos);
    // A failed open must leave nothing behind, neither a working file nor a folder of originals.
    EXPECT_TRUE(ListFolder(dir.Path()).empty());
}

TEST(ReplaceFile, AFolderIsNeverReplaced) {
    TempDir dir;
    const std::string target = dir.File("folder");
    ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
    WriteWholeFile(target + "/inside", Bytes{1});
    // The callback would succeed, so the refusal has to come from the target being a folder. The
    // listing below also shows that no working file stays beside it.
    const DesignResult result =
        ReplaceFileAtomically(target, REPEAT_WORKING_FILE, [](BufferedWriter& out) {
            const std::uint8_t byte = 1;
            out.Write(&byte, 1);
            return DesignResult::Ok();
        });
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("is a folder"), std::string::npos) << result.message;
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"folder"});
}

TEST(ExportCompiled, StitchFileGivesTheSameBytesAsCompilingInPlace) {
    TempDir dir;
    const Bytes stitch = SequinDesign(500);
    WriteWholeFile(dir.File("in.dst"), stitch);
    WriteWholeFile(dir.File("copy.dst"), stitch);
    const DesignExport exported = ExportCompiledDesign(dir.File("in.dst"), dir.File("out.dat"));
    ASSERT_TRUE(exported.result.ok) << exported.result.Describe();
    EXPECT_FALSE(exported.wasCompiled);
    ASSERT_TRUE(CompileDesignInPlace(dir.File("copy.dst")).result.ok);
    // Both routes must give identical bytes for the same stitch file, so a design exported for
    // inspection is what the in-place compile would have produced.
    EXPECT_EQ(ReadWholeFile(dir.File("out.dat")), ReadWholeFile(dir.File("copy.dst")));
    EXPECT_EQ(ReadWholeFile(dir.File("in.dst")), stitch);

    // A compiled input is copied byte for byte, upper header bytes and tail included.
    Bytes compiled = ReadWholeFile(dir.File("out.dat"));
    // Changes one header byte and adds 100 bytes after the move list. An export that rebuilt the
    // file from its records would lose both, so only a plain copy passes.
    compiled[259] = 0x77;
    compiled.insert(compiled.end(), 100, 0x55);
    WriteWholeFile(dir.File("compiled.dat"), compiled);
    const DesignExport copied =
        ExportCompiledDesign(dir.File("compiled.dat"), dir.File("copy.dat"));
    ASSERT_TRUE(copied.result.ok);
    EXPECT_TRUE(copied.wasCompiled);
    EXPECT_EQ(ReadWholeFile(dir.File("copy.dat")), compiled);
}

TEST(ExportCompiled, RefusalLeavesNoOutputAndNeverTouchesTheInput) {
    TempDir dir;
    DstBuilder noEnd;
    noEnd.SequinModeToggle().SequinDrop(1, 1);
    WriteWholeFile(dir.File("bad.dst"), noEnd.Data());
    // A compiled input is checked before it is copied: this one, with just an origin and one move,
    // is refused rather than passed on.
    Bytes brokenCompiled = CompiledBuilder().Origin().Move(1, 1).Data();
    WriteWholeFile(dir.File("broken.dat"), brokenCompiled);
    WriteWholeFile(dir.File("good.dst"), SequinDesign(5));

    EXPECT_FALSE(ExportCompiledDesign(dir.File("bad.dst"), dir.File("out")).result.ok);
    EXPECT_FALSE(ExportCompiledDesign(dir.File("broken.dat"), dir.File("out")).result.ok);
    // With the same path for input and output, opening the output would destroy the input before
    // it was read, so this has to be refused up front.
    const DesignExport self = ExportCompiledDesign(dir.File("good.dst"), dir.File("good.dst"));
    EXPECT_FALSE(self.result.ok);
    EXPECT_NE(self.result.message.find("input file itself"), std::string::npos);
    EXPECT_EQ(ListFolder(dir.Path()),
              (std::vector<std::string>{"bad.dst", "broken.dat", "good.dst"}));
    EXPECT_EQ(ReadWholeFile(dir.File("good.dst")), SequinDesign(5));
    EXPECT_EQ(ReadWholeFile(dir.File("broken.dat")), brokenCompiled);
}

} // namespace

namespace {

// A design reached through links (absolute, relative, a chain) is replaced
// where the links lead; every link stays a link.
TEST(ReplaceFile, ALinkedDesignIsReplacedInItsTargetAndTheLinksStay) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("store").c_str(), 0755), 0);
    WriteWholeFile(dir.File("store/design.dat"), Bytes{1, 2, 3});
    ASSERT_EQ(::symlink(dir.File("store/design.dat").c_str(), dir.File("absolute").c_str()), 0);
    // A relative link target is resolved from the folder of the link, not from the current folder.
    // This link leads to the first one, which makes the chain of two.
    ASSERT_EQ(::symlink("absolute", dir.File("relative").c_str()), 0);
    ASSERT_EQ(::symlink("loop", dir.File("loop").c_str()), 0);
    // Each round writes another value, 10 and then 11, so the second cannot pass on bytes left by
    // the first.
    std::uint8_t next = 10;
    for (const char* name : {"absolute", "relative"}) {
        const std::uint8_t value = next++;
        const DesignResult result =
            ReplaceFileAtomically(dir.File(name), REPEAT_WORKING_FILE, [&](BufferedWriter& out) {
                return out.Write(&value, 1) ? DesignResult::Ok() : out.Error();
            });
        ASSERT_TRUE(result.ok) << name << ": " << result.Describe();
        EXPECT_EQ(ReadWholeFile(dir.File("store/design.dat")), Bytes{value}) << name;
        struct stat st {};
        // lstat looks at the link itself; stat would follow it and report the regular file behind
        // it.
        ASSERT_EQ(::lstat(dir.File(name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
    }
    EXPECT_EQ(ListFolder(dir.File("store")), std::vector<std::string>{"design.dat"});
    // This link points to itself, so following it never reaches a file. The call has to give up
    // with an error and not search on.
    const DesignResult loop = ReplaceFileAtomically(
        dir.File("loop"), "", [](BufferedWriter&) { return DesignResult::Ok(); });
    EXPECT_FALSE(loop.ok);
    EXPECT_NE(loop.message.find("symbolic links"), std::string::npos) << loop.message;
}

} // namespace
