/*
 * Checks what a user or a script sees of tessaro-cli: exit status, the wording and number of lines
 * on standard error, the JSON and text of info, and the bytes of packets. Each test builds a small
 * design with DstBuilder or CompiledBuilder, writes it to a temporary folder, runs the program on
 * it and compares the results with values worked out from the design. Refusals share one pattern:
 * status 2, a message that names the cause, and no new file in the folder. DST steps are tenths of
 * a millimetre, while compiled moves and the JSON extents are hundredths.
 */
#include "CliRunner.h"
#include "design/DesignReplace.h"
#include "StitchBuilders.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/wait.h>

namespace {

std::string Text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The loop makes 500 steps of -10 and 499 of +10, so X swings between -10 and 0 and ends at -10,
// while Y climbs to 999. With the first drop that is 1000 drops before the colour change; one drop
// and the end follow, 1003 records without the mode switch.
Bytes SequinDst() {
    DstBuilder dst;
    dst.SequinModeToggle().SequinDrop(0, 0); // origin
    for (int i = 0; i < 999; ++i)
        dst.SequinDrop(i % 2 ? 10 : -10, 1); // X -1..0 mm, Y up to 99.9 mm
    dst.ColorChange(0, 0).SequinDrop(5, 0).End();
    return dst.Data();
}

TEST(Cli, CompileWritesWhatLoadingGivesAndLeavesTheInput) {
    TempDir dir;
    const Bytes stitch = SequinDst();
    WriteWholeFile(dir.File("in.dst"), stitch);
    WriteWholeFile(dir.File("reference.dst"), stitch);
    // The library call compiles its file in place, so the reference is a second copy; in.dst has
    // to stay as it was for the comparison below.
    ASSERT_TRUE(CompileDesignInPlace(dir.File("reference.dst")).result.ok);

    const CliRun run =
        RunCli("compile " + Quote(dir.File("in.dst")) + " " + Quote(dir.File("out.dat")));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty());
    EXPECT_EQ(ReadWholeFile(dir.File("in.dst")), stitch);
    EXPECT_EQ(ReadWholeFile(dir.File("out.dat")), ReadWholeFile(dir.File("reference.dst")));

    // A compiled input is copied as it is.
    const CliRun copy =
        RunCli("compile " + Quote(dir.File("out.dat")) + " " + Quote(dir.File("again.dat")));
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(ReadWholeFile(dir.File("again.dat")), ReadWholeFile(dir.File("out.dat")));
}

TEST(Cli, RefusedInputExitsWithTwoAndOneLineAndNoOutput) {
    TempDir dir;
    // Each input is broken in one way: drops without an end code, an end code without drops, and a
    // compiled file whose records never end. The fourth case below names a file that does not
    // exist.
    DstBuilder noEnd;
    noEnd.SequinModeToggle().SequinDrop(1, 1);
    WriteWholeFile(dir.File("noend.dst"), noEnd.Data());
    WriteWholeFile(dir.File("endfirst.dst"), DstBuilder().End().Data());
    WriteWholeFile(dir.File("broken.dat"), CompiledBuilder().Origin().Move(1, 1).Data());
    // Taken before the first run and compared after each one, so an out.dat or a forgotten
    // temporary file shows up with the command that left it.
    const std::vector<std::string> before = ListFolder(dir.Path());
    struct Case {
        const char* input;
        const char* message;
    };
    const Case cases[] = {{"noend.dst", "ends without an end code"},
                          {"endfirst.dst", "holds no sequin drops"},
                          {"broken.dat", "without an end record"},
                          {"missing.dst", "cannot open"}};
    for (const Case& c : cases) {
        for (const std::string command : {"compile", "info", "info --json"}) {
            std::string arguments = command + " " + Quote(dir.File(c.input));
            if (command == "compile")
                arguments.append(" ").append(Quote(dir.File("out.dat")));
            const CliRun run = RunCli(arguments);
            EXPECT_EQ(run.status, 2) << arguments;
            // A refusal takes exactly one line, and standard output stays empty even with --json,
            // so a script never receives half an answer.
            EXPECT_EQ(Lines(run.err), 1) << arguments << ": " << run.err;
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            EXPECT_TRUE(run.out.empty()) << arguments;
            EXPECT_EQ(ListFolder(dir.Path()), before) << arguments;
        }
    }
}

TEST(Cli, UsageErrorsExitWithTwo) {
    for (const char* arguments : {"", "compile", "compile a", "compile a b c", "info", "info --x f",
                                  "info a b", "frobnicate"}) {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_FALSE(run.err.empty()) << arguments;
    }
}

TEST(Cli, InfoJsonOfAStitchFile) {
    TempDir dir;
    const Bytes stitch = SequinDst();
    WriteWholeFile(dir.File("design.dst"), stitch);
    const CliRun run = RunCli("info --json " + Quote(dir.File("design.dst")));
    ASSERT_EQ(run.status, 0) << run.err;
    // info works on a compiled copy of a stitch file, and that copy must not appear beside the
    // input.
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"design.dst"});
    EXPECT_EQ(ReadWholeFile(dir.File("design.dst")), stitch);

    // Every "name": of the output, name in [a-z_]; scanned by hand since
    // std::regex draws GCC 12 false maybe-uninitialized warnings inside
    // libstdc++ in the sanitizer build.
    std::set<std::string> keys;
    const std::string& out = run.out;
    // Each quote is tried as the start of a key. In "kind": "DST" the first quote is followed by
    // kind and then by a quote and a colon, so kind is kept; the quote before DST is followed by a
    // capital, so the scan moves on to the next quote.
    for (std::size_t quote = out.find('"'); quote != std::string::npos;) {
        std::size_t end = quote + 1;
        while (end < out.size() && ((out[end] >= 'a' && out[end] <= 'z') || out[end] == '_'))
            ++end;
        // A key needs at least one letter and a closing quote with a colon right behind it, which
        // keeps string values out of the set.
        if (end > quote + 1 && out.compare(end, 2, "\":") == 0) {
            keys.insert(out.substr(quote + 1, end - quote - 1));
            quote = out.find('"', end + 2);
        } else {
            quote = out.find('"', quote + 1);
        }
    }
    const std::set<std::string> expected = {
        "kind",          "records",     "colour_blocks", "min_x",
        "max_x",         "min_y",       "max_y",         "design_width",
        "design_height", "moves",       "unit_sizes",    "tape_cm",
        "tape_total_cm", "kind_reason", "unterminated",  "settings_move_count"};
    // The sets must be equal, so a key added to the output fails here just as a missing one does.
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(Lines(run.out), 1);

    // 1000 drops on unit 1 (2 mm), the change, one drop and the end on unit 2.
    const std::string facts[] = {"\"kind\": \"DST\"",
                                 "\"records\": 1003",
                                 "\"colour_blocks\": 2",
                                 "\"min_x\": -100",
                                 "\"max_x\": 0",
                                 "\"min_y\": 0",
                                 "\"max_y\": 9990",
                                 "\"design_width\": -100",
                                 "\"design_height\": 9990",
                                 "\"moves\": 1001",
                                 "\"settings_move_count\": 1001",
                                 "\"unit_sizes\": [1, 1, 2, 2, 3, 4, 1, 2, 3, 4]",
                                 "\"tape_cm\": [270, 0, 0, 0, 0, 0, 0, 0, 0, 0]",
                                 "\"tape_total_cm\": 270"};
    for (const std::string& fact : facts)
        EXPECT_NE(run.out.find(fact), std::string::npos) << fact << " in " << run.out;
}

TEST(Cli, InfoOfACompiledFileReportsItsHeader) {
    TempDir dir;
    DesignHeader header = FreshDesignHeader(0);
    header.unitSize = {3, 5, 0, 0, 0, 0, 0, 0, 0, 0};
    CompiledBuilder design(header);
    design.Origin();
    for (int i = 0; i < 998; ++i)
        design.Move(10, 0);
    // The end record moves too: 998 moves of 10 and this one make 9990 hundredths of a millimetre,
    // the width expected below. The tape is used by 999 drops, the origin and the 998 moves.
    design.End(10, 0);
    WriteWholeFile(dir.File("d.dat"), design.Data());
    const CliRun run = RunCli("info --json " + Quote(dir.File("d.dat")));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"kind\": \"compiled\""), std::string::npos);
    EXPECT_NE(run.out.find("\"unit_sizes\": [3, 5, 0, 0, 0, 0, 0, 0, 0, 0]"), std::string::npos);
    EXPECT_NE(run.out.find("\"tape_cm\": [469, 0, 0, 0, 0, 0, 0, 0, 0, 0]"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"design_width\": -9990"), std::string::npos) << run.out;

    const CliRun text = RunCli("info " + Quote(dir.File("d.dat")));
    ASSERT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("4 mm, tape 469 cm"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("None"), std::string::npos);
    // 9990 hundredths is 99.9 mm; the text shows whole millimetres, cut off and not rounded.
    EXPECT_NE(text.out.find("X size:        99 mm"), std::string::npos) << text.out;
}

} // namespace

namespace {

// Refusals name places in the file given: a fault the walk of the compiled
// copy finds is named by the stitch record that ends the move at fault.
TEST(Cli, RefusalOfAStitchFileNamesTheStitchRecordOfTheMoveAtFault) {
    TempDir dir;
    DstBuilder dst;
    dst.SequinModeToggle().SequinDrop(0, 0); // bytes 512, 515
    for (int i = 0; i < 60; ++i)
        dst.Stitch(121, 0);     // 726 mm in X, beyond one move's 655.35 mm
    dst.SequinDrop(0, 0).End(); // the drop that ends the long move: byte 518 + 180
    WriteWholeFile(dir.File("long.dst"), dst.Data());
    for (const char* command : {"info", "packets"}) {
        const CliRun run = RunCli(std::string(command) + " " + Quote(dir.File("long.dst")));
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_NE(run.err.find("655.35 mm"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("split the jump in the embroidery program"), std::string::npos)
            << run.err;
        // The mode switch and the first drop take bytes 512 to 517, and the 60 stitches take 180
        // more, so the closing drop starts at 518 + 180 = 698. In the compiled copy the same move
        // is the second record, at 524, an offset that means nothing to the user.
        EXPECT_NE(run.err.find("(byte 698)"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("byte 524"), std::string::npos) << "an offset of the compiled copy";
    }
}

// Byte 256 of a stitch file's header can hold 100, the compiled mark.
TEST(Cli, StitchFileThatOnlyLooksCompiledIsRefusedAsSuch) {
    TempDir dir;
    Bytes bytes = SequinDst();
    // Only the header is overwritten; the records from byte 512 on remain those of a valid stitch
    // file. The value 100 is also the letter d, so ordinary header text can hold it at that place.
    std::fill(bytes.begin(), bytes.begin() + 512, ' ');
    bytes[0] = 'L';
    bytes[256] = 100;
    WriteWholeFile(dir.File("header-d.dst"), bytes);
    for (const std::string& arguments :
         {"info " + Quote(dir.File("header-d.dst")),
          "compile " + Quote(dir.File("header-d.dst")) + " " + Quote(dir.File("out.dat"))}) {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        EXPECT_NE(run.err.find("looks like a compiled design only by chance"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("(byte 0)"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.dat")));
}

// Writes to /dev/full fail with "no space left". Short texts such as the version can sit in an
// output buffer until it is flushed, so the failure may show only at the very end of the run.
TEST(Cli, FailedWriteToStandardOutputIsAnError) {
    TempDir dir;
    WriteWholeFile(dir.File("d.dst"), SequinDst());
    for (const std::string& command :
         {std::string("--version"), std::string("--help"), "info " + Quote(dir.File("d.dst")),
          "packets " + Quote(dir.File("d.dst"))}) {
        const std::string line = std::string(BIN_DIR) + "/tessaro-cli " + command +
                                 " >/dev/full 2>" + Quote(dir.File("err"));
        const int raw = std::system(line.c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2) << command;
        EXPECT_NE(Text(ReadWholeFile(dir.File("err"))).find("cannot write to standard output"),
                  std::string::npos)
            << command;
    }
}

TEST(Cli, UnknownOptionIsOneLineAndTheUsageOnStandardError) {
    const CliRun run = RunCli("--frobnicate");
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty());
    // A search from position 0 for the whole text checks the order as well: the error line first,
    // and the usage directly below it.
    EXPECT_EQ(run.err.rfind("tessaro-cli: unknown option '--frobnicate'\nusage: tessaro-cli", 0),
              0u)
        << run.err;
    const CliRun help = RunCli("packets --help");
    // Help that was asked for is a success and goes to standard output, unlike the usage shown
    // after an error.
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: tessaro-cli packets FILE", 0), 0u) << help.out;
}

// A file without one sequin drop and without an end code is no design: the
// tools refuse it as such, and offer no --accept-unterminated.
TEST(Cli, ATextFileUnderAStitchFileNameIsNotASequinDesign) {
    TempDir dir;
    const std::string line = "gold sequins, 4 mm, on the back of the jacket\n";
    // The text has to reach beyond the 512-byte header to yield any records. The line is 46 bytes
    // long, so the loop stops after 18 copies, at 828 bytes.
    std::string text;
    while (text.size() < 800)
        text += line;
    WriteWholeFile(dir.File("notes.dst"), Bytes(text.begin(), text.end()));
    const std::vector<std::string> before = ListFolder(dir.Path());
    const std::string in = Quote(dir.File("notes.dst"));
    for (const std::string& command :
         {"info " + in, "info " + in + " --accept-unterminated", "packets " + in,
          "compile " + in + " " + Quote(dir.File("out.dat")) + " --accept-unterminated"}) {
        const CliRun run = RunCli(command);
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        EXPECT_NE(run.err.find("not a sequin design"), std::string::npos) << run.err;
        // The option is refused for this file as well, so suggesting it would send the user in a
        // circle.
        EXPECT_EQ(run.err.find("--accept-unterminated"), std::string::npos) << run.err;
        EXPECT_EQ(ListFolder(dir.Path()), before) << command;
    }
}

// A .dsb file whose bytes decode as DST: read as DST, and said on standard error.
TEST(Cli, ADsbFileReadAsDstIsSaidOnStandardError) {
    TempDir dir;
    WriteWholeFile(dir.File("jacket.dsb"), SequinDst());
    const std::string in = Quote(dir.File("jacket.dsb"));
    for (const std::string& command :
         {"info " + in, "compile " + in + " " + Quote(dir.File("out.dat"))}) {
        const CliRun run = RunCli(command);
        // Reading the file by its content is a remark and not a failure, so the status stays 0.
        EXPECT_EQ(run.status, 0) << command << ": " << run.err;
        EXPECT_NE(run.err.find("read as DST although its name ends in .dsb"), std::string::npos)
            << command << ": " << run.err;
    }
    WriteWholeFile(dir.File("jacket.dst"), SequinDst());
    // The same bytes under a .dst name bring no remark, which ties the message to the name alone.
    EXPECT_EQ(RunCli("info " + Quote(dir.File("jacket.dst"))).err, "");
}

// The settings block counts the move packets in 16 bits: a longer run gets
// the low 16 bits there, all its packets, and words saying so.
TEST(Cli, AMoveCountBeyondSixteenBitsIsSaidAndItsLowBitsSent) {
    TempDir dir;
    DstBuilder dst;
    dst.SequinModeToggle().SequinDrop(0, 0);
    // The alternating steps of 1 and -1 keep the design tiny, so only the number of packets is out
    // of the ordinary.
    const int drops = 65539; // after the origin: 65539 drop packets and the end packet
    for (int i = 0; i < drops; ++i)
        dst.SequinDrop(i % 2 ? 1 : -1, 0);
    WriteWholeFile(dir.File("long.dst"), dst.End().Data());
    const std::string in = Quote(dir.File("long.dst"));
    // 65540 is 65536 + 4, so the low 16 bits that go into the settings block are 4.
    const int packets = drops + 1; // 65540 = 0x10004

    const CliRun info = RunCli("info " + in);
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Moves sent:    65540\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Move count:    4 in the settings block"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("low 16 bits"), std::string::npos) << info.out;
    EXPECT_NE(RunCli("info --json " + in).out.find("\"settings_move_count\": 4,"),
              std::string::npos);

    const CliRun sent = RunCli("packets " + in);
    ASSERT_EQ(sent.status, 0) << sent.err;
    // The stream has 19 bytes before the moves, 7 bytes for each move packet and one byte after
    // them. The size proves that all 65540 packets are sent although the count says 4.
    ASSERT_EQ(sent.outBytes.size(), 19u + 7u * packets + 1u);
    // The low byte of the count comes first: 4 here and 0 in the next byte.
    EXPECT_EQ(sent.outBytes[15], 4);
    EXPECT_EQ(sent.outBytes[16], 0);
    EXPECT_EQ(Lines(sent.err), 1) << sent.err;
    EXPECT_NE(sent.err.find("65540 move packets"), std::string::npos) << sent.err;
    EXPECT_NE(sent.err.find("low 16 bits"), std::string::npos) << sent.err;

    // 65535 packets still fit: nothing to say.
    DstBuilder fits;
    // The origin makes no packet, so 65534 drops and the end give 65535, the largest count that 16
    // bits hold.
    fits.SequinModeToggle().SequinDrop(0, 0);
    for (int i = 0; i < 65534; ++i)
        fits.SequinDrop(i % 2 ? 1 : -1, 0);
    WriteWholeFile(dir.File("fits.dst"), fits.End().Data());
    const CliRun fitting = RunCli("packets " + Quote(dir.File("fits.dst")));
    EXPECT_EQ(fitting.err, "");
    // The length is asserted first because the next two lines index into the bytes.
    ASSERT_GT(fitting.outBytes.size(), 16u);
    EXPECT_EQ(fitting.outBytes[15], 0xFF);
    EXPECT_EQ(fitting.outBytes[16], 0xFF);
}

} // namespace
