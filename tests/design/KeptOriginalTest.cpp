// The first compile keeps the stitch file's bytes in tessaro-originals; a
// kept original is never compiled in place, kept again or lost.
#include "design/DesignLoadFile.h"
#include "design/DesignReplace.h"
#include "design/KeptOriginal.h"
#include "StitchBuilders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds a valid DST file with x steps cycling from -3 to 3 and a fixed y step. The same arguments
// give the same bytes, so tests call it again for the expected content; another count or step
// gives a different design under the same name.
Bytes Drops(int drops, int step = 3) {
    DstBuilder dst;
    dst.SequinModeToggle();
    for (int i = 0; i < drops; ++i)
        dst.SequinDrop(i % 7 - 3, step);
    dst.End();
    return dst.Data();
}

// Path of a kept original for a design that lies directly in the test folder. Originals are kept
// in a subfolder beside the design, so one in a deeper folder needs its own path.
std::string Kept(const TempDir& dir, const std::string& name) {
    return dir.File(std::string(KEPT_ORIGINALS_FOLDER) + "/" + name);
}

// Tells a compiled file by the marker at byte 256. The size test comes first so that the index
// stays in range, and it also asks for something after the 512-byte header.
bool IsCompiledFile(const std::string& path) {
    const Bytes bytes = ReadWholeFile(path);
    return bytes.size() > 512 && bytes[256] == COMPILED_MARKER;
}

TEST(KeptOriginal, FirstCompileKeepsTheBytesTimesAndPermissions) {
    TempDir dir;
    const std::string path = dir.File("Star.DST");
    const Bytes stitch = Drops(20);
    WriteWholeFile(path, stitch);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // Access and modification time, both far in the past, so a kept file that merely got the
    // current time cannot match. They are set after the content is written, since writing would
    // renew the modification time.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);

    const DesignCompile compiled = CompileDesignInPlace(path);
    ASSERT_TRUE(compiled.result.ok) << compiled.result.Describe();
    EXPECT_EQ(compiled.keptOriginal, Kept(dir, "Star.DST"));
    EXPECT_EQ(ReadWholeFile(Kept(dir, "Star.DST")), stitch);
    EXPECT_TRUE(IsCompiledFile(path));
    struct stat kept {};
    ASSERT_EQ(::stat(Kept(dir, "Star.DST").c_str(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 0777, 0640u);
    EXPECT_EQ(kept.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(ListFolder(dir.File(KEPT_ORIGINALS_FOLDER)), std::vector<std::string>{"Star.DST"});
}

// What the keep folder holds after a second stitch file of the same name is
// compiled: identical bytes are not kept twice, other bytes get a number.
TEST(KeptOriginal, ASecondStitchFileOfTheSameNameIsNumberedNeverCopiedTwice) {
    struct Case {
        const char* what;
        Bytes second;
        std::vector<std::string> keptNames;
    };
    // The expected names are in byte order: the space in "Star (2).DST" sorts before the dot in
    // "Star.DST".
    const Case cases[] = {
        {"the same bytes again", Drops(20), {"Star.DST"}},
        {"another design", Drops(30, 5), {"Star (2).DST", "Star.DST"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.File("Star.DST");
        WriteWholeFile(path, Drops(20));
        ASSERT_TRUE(CompileDesignInPlace(path).result.ok);
        WriteWholeFile(path, c.second); // the user puts a stitch file back
        const DesignCompile again = CompileDesignInPlace(path);
        ASSERT_TRUE(again.result.ok) << c.what << ": " << again.result.Describe();
        EXPECT_EQ(ListFolder(dir.File(KEPT_ORIGINALS_FOLDER)), c.keptNames) << c.what;
        // The returned path names the file that holds these bytes: the existing Star.DST when they
        // were kept before, otherwise the newly numbered one.
        EXPECT_EQ(ReadWholeFile(again.keptOriginal), c.second) << c.what;
        // The first original must survive in both cases; the second compile may add a file but not
        // overwrite one.
        EXPECT_EQ(ReadWholeFile(Kept(dir, "Star.DST")), Drops(20)) << c.what;
    }
}

TEST(KeptOriginal, ARefusedCompileKeepsNothing) {
    DstBuilder noEnd;
    noEnd.SequinModeToggle().SequinDrop(1, 1);
    TempDir dir;
    WriteWholeFile(dir.File("bad.dst"), noEnd.Data());
    EXPECT_FALSE(CompileDesignInPlace(dir.File("bad.dst")).result.ok);
    // Not even an empty folder for originals may appear, so a refused file leaves the folder as it
    // was.
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"bad.dst"});
}

TEST(KeptOriginal, ADesignBehindASymbolicLinkIsReplacedInItsTargetAndTheLinkStays) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("store").c_str(), 0755), 0);
    WriteWholeFile(dir.File("store/real.dst"), Drops(5));
    // The target is relative to the folder of the link, so it leads to store/real.dst whatever the
    // current folder is.
    ASSERT_EQ(::symlink("store/real.dst", dir.File("link.dst").c_str()), 0);
    const DesignCompile compiled = CompileDesignInPlace(dir.File("link.dst"));
    ASSERT_TRUE(compiled.result.ok) << compiled.result.Describe();
    struct stat st {};
    ASSERT_EQ(::lstat(dir.File("link.dst").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(IsCompiledFile(dir.File("store/real.dst")));
    // The original is kept beside the real file in store, under the real file's name and not the
    // link's.
    EXPECT_EQ(ReadWholeFile(dir.File("store/" + std::string(KEPT_ORIGINALS_FOLDER) + "/real.dst")),
              Drops(5));
}

// Loading a file from tessaro-originals: the kept original never changes and
// is never kept again; the design it belongs to is loaded, made again when it
// is gone, and a stitch file in its place is left alone.
TEST(KeptOriginal, LoadingAKeptOriginalLoadsItsDesign) {
    // What lies at the design's own path when its kept original is loaded: the compiled design,
    // nothing, or a stitch file the user put there. Only the last is refused, because compiling
    // the original again would overwrite a file that may be a different design.
    enum class Beside { Compiled, Missing, StitchFile };
    struct Case {
        const char* what;
        Beside beside;
        bool ok;
        bool compiledNow;
        const char* notice;
    };
    const Case cases[] = {
        {"design beside it", Beside::Compiled, true, false, "that compiled design is loaded"},
        {"design gone", Beside::Missing, true, true, "compiled again from the original"},
        {"a new stitch file beside it", Beside::StitchFile, false, false, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string design = dir.File("Star.DST");
        WriteWholeFile(design, Drops(12));
        ASSERT_TRUE(CompileDesignInPlace(design).result.ok);
        Bytes compiled = ReadWholeFile(design);
        // Makes this compiled file differ from a fresh compile. If the load compiled the original
        // again over an existing design, the changed byte would be lost and the comparison below
        // would fail.
        compiled[260] = 3; // a unit size the operator chose
        WriteWholeFile(design, compiled);
        if (c.beside == Beside::Missing) {
            ASSERT_EQ(::unlink(design.c_str()), 0);
        }

        if (c.beside == Beside::StitchFile)
            WriteWholeFile(design, Drops(4));
        // Taken after the setup, so it holds either the changed compiled design or the new stitch
        // file. When the design is missing, this value is not used.
        const Bytes besideBefore = ReadWholeFile(design);

        // The load is given the path of the kept original but has to answer with the path of the
        // design beside the folder, even when it refuses.
        const DesignLoadFile load = PrepareDesignForLoad(Kept(dir, "Star.DST"));
        EXPECT_EQ(load.result.ok, c.ok) << c.what << ": " << load.result.Describe();
        EXPECT_EQ(ReadWholeFile(Kept(dir, "Star.DST")), Drops(12)) << c.what;
        EXPECT_EQ(ListFolder(dir.File(KEPT_ORIGINALS_FOLDER)), std::vector<std::string>{"Star.DST"})
            << c.what;
        EXPECT_EQ(ListFolder(dir.Path()),
                  (std::vector<std::string>{"Star.DST", KEPT_ORIGINALS_FOLDER}))
            << c.what;
        EXPECT_EQ(load.designPath, design) << c.what;
        EXPECT_EQ(load.compiledNow, c.compiledNow) << c.what;
        if (c.beside == Beside::Missing) {
            EXPECT_TRUE(IsCompiledFile(design)) << c.what;
        } else {
            EXPECT_EQ(ReadWholeFile(design), besideBefore) << c.what;
        }
        if (c.ok) {
            ASSERT_FALSE(load.notices.empty()) << c.what;
            // The notice about the original is expected last in the list, so a notice added after
            // it would break this check.
            EXPECT_NE(load.notices.back().find(c.notice), std::string::npos)
                << c.what << ": " << load.notices.back();
        }
    }
    TempDir dir;
    // The folder is made by hand and no compile has run here, so the refusal has to follow from
    // where the file lies and not from a record of an earlier compile.
    ASSERT_EQ(::mkdir(dir.File(KEPT_ORIGINALS_FOLDER).c_str(), 0755), 0);
    WriteWholeFile(Kept(dir, "a.dst"), Drops(3));
    const DesignCompile inPlace = CompileDesignInPlace(Kept(dir, "a.dst"));
    EXPECT_FALSE(inPlace.result.ok);
    EXPECT_EQ(ReadWholeFile(Kept(dir, "a.dst")), Drops(3));
}

TEST(DesignLoadFile, AStitchFileIsCompiledAndKeptACompiledOneTakenAsItIs) {
    TempDir dir;
    const std::string path = dir.File("d.dst");
    WriteWholeFile(path, Drops(8));
    const DesignLoadFile first = PrepareDesignForLoad(path);
    ASSERT_TRUE(first.result.ok) << first.result.Describe();
    EXPECT_TRUE(first.compiledNow);
    EXPECT_EQ(first.designPath, path);
    EXPECT_EQ(first.keptOriginal, Kept(dir, "d.dst"));
    EXPECT_TRUE(first.notices.empty()) << "the window tells where the original is kept";
    const Bytes compiled = ReadWholeFile(path);
    // The first load left a compiled file under the same name. Loading it again must neither
    // compile nor keep anything, and must leave its bytes as they are.
    const DesignLoadFile second = PrepareDesignForLoad(path);
    ASSERT_TRUE(second.result.ok);
    EXPECT_FALSE(second.compiledNow);
    EXPECT_TRUE(second.notices.empty());
    EXPECT_EQ(ReadWholeFile(path), compiled);
}

} // namespace
