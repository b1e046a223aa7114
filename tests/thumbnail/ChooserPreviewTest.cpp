// The chooser's preview drawn by the built tessaro-cli: a design gives its
// picture and summary line, a broken file its reason, a cancelled drawing
// nothing at all.
#include "thumbnail/ChooserPreview.h"

#include "StitchBuilders.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

// BIN_DIR is a string literal supplied by the build, so the tests start the program from the
// build's own folder and not one found on the PATH.
const std::string TOOLS = std::string(BIN_DIR) + "/tessaro-cli";

TEST(ChooserPreview, DesignGivesPictureAndSummaryBrokenFileItsReason) {
    TempDir dir;
    // 20 mm wide, 10 mm high: four marks (the origin's included), a colour
    // change between.
    CompiledBuilder compiled;
    // Moves are in 0.01 mm: two of 1000 along X give 20 mm, one of 1000 along Y gives 10 mm. The
    // colour change and the end have no displacement and add no mark, so the summary below counts
    // 4 sequins in 2 blocks.
    compiled.Origin().Move(1000, 0).Move(1000, 0).ColorChange().Move(0, 1000).End();
    WriteWholeFile(dir.File("a.dat"), compiled.Data());
    // 40 bytes cannot hold the 512-byte DST header, hence the "shorter than" reason expected
    // below.
    WriteWholeFile(dir.File("broken.dst"), Bytes(40, 'x'));

    // Scratch folders of the drawing and of tessaro-cli go here, and must go.
    const std::string scratch = dir.File("tmp");
    ASSERT_EQ(::mkdir(scratch.c_str(), 0700), 0);
    const char* tmpdir = std::getenv("TMPDIR");
    // Copied because setenv may invalidate what getenv returned. Afterwards the pointer serves
    // only as a null test, which tells an unset TMPDIR from an empty one.
    const std::string savedTmpdir = tmpdir ? tmpdir : "";
    ::setenv("TMPDIR", scratch.c_str(), 1);

    PreviewCancel cancel;
    const ChooserPreview design = DrawChooserPreview(TOOLS, dir.File("a.dat"), 96, cancel);
    EXPECT_TRUE(design.design) << design.line;
    // Stops the test before png[1] is read from an empty vector. A PNG opens with an 8-byte
    // signature whose second byte is 'P'.
    ASSERT_GT(design.png.size(), 8u);
    EXPECT_EQ(design.png[1], 'P');
    EXPECT_EQ(design.line, "compiled, 20 x 10 mm, 4 sequins, 2 colour blocks");

    const ChooserPreview broken = DrawChooserPreview(TOOLS, dir.File("broken.dst"), 96, cancel);
    EXPECT_FALSE(broken.design);
    EXPECT_TRUE(broken.png.empty());
    EXPECT_EQ(broken.line.find(dir.File("broken.dst")), std::string::npos) << broken.line;
    EXPECT_NE(broken.line.find("shorter than"), std::string::npos) << broken.line;
    EXPECT_EQ(broken.line.find('\n'), std::string::npos);

    if (tmpdir)
        ::setenv("TMPDIR", savedTmpdir.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(scratch)) << "a scratch folder was left behind";
}

TEST(ChooserPreview, CancelledDrawingGivesNothingAndStartsNoProcess) {
    TempDir dir;
    DstBuilder dst;
    dst.SequinModeToggle().SequinDrop(100, 0).SequinModeToggle().End();
    WriteWholeFile(dir.File("a.dst"), dst.Data());
    PreviewCancel cancel;
    cancel.Cancel();
    // Cancelled before the call, the result has an empty line as well as no design, which sets it
    // apart from a broken file with its reason.
    const ChooserPreview preview = DrawChooserPreview(TOOLS, dir.File("a.dst"), 96, cancel);
    EXPECT_FALSE(preview.design);
    EXPECT_TRUE(preview.line.empty());

    // A stand-in for the tools that leaves a file behind when it is started.
    const std::string started = dir.File("started");
    const std::string tools = dir.File("tools.sh");
    const std::string script = "#!/bin/sh\ntouch '" + started + "'\n";
    WriteWholeFile(tools, Bytes(script.begin(), script.end()));
    // Without the execute bit the script could not start, and a missing marker file would prove
    // nothing about cancelling.
    ASSERT_EQ(chmod(tools.c_str(), 0700), 0);
    DrawChooserPreview(tools, dir.File("a.dst"), 96, cancel);
    EXPECT_FALSE(FileExists(started));
    // The same call with a fresh PreviewCancel must leave the marker, which shows that the cancel
    // alone kept the script from starting.
    PreviewCancel notCancelled;
    DrawChooserPreview(tools, dir.File("a.dst"), 96, notCancelled);
    EXPECT_TRUE(FileExists(started));
}

TEST(ChooserPreview, SummaryAndReasonLines) {
    const std::string info = "File:          /x/a.dst\n"
                             "Kind:          DSB (byte 512 is 0xE0)\n"
                             "Records:       12 (end record included)\n"
                             "Moves sent:    10\n"
                             "Colour blocks: 2\n"
                             "X size:        7 mm (0.00 .. 7.00 mm)\n"
                             "Y size:        140 mm (-130.00 .. 10.00 mm)\n";
    // The kind loses its bracketed note, and the sequin count is the 10 moves sent, not the 12
    // records.
    EXPECT_EQ(SummaryLineOfInfo(info), "DSB, 7 x 140 mm, 10 sequins, 2 colour blocks");
    EXPECT_EQ(SummaryLineOfInfo("Kind: DST\n"), "");
    // The program name, the path and everything after the first line are dropped. Empty output
    // falls back to a fixed reason.
    EXPECT_EQ(ReasonOfRefusal("tessaro-cli: /x/a.dst: bad record at byte 515\nmore\n", "/x/a.dst"),
              "bad record at byte 515");
    EXPECT_EQ(ReasonOfRefusal("", "/x/a.dst"), "not a design");
}

} // namespace
