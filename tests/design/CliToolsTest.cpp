// tessaro-cli packets and preview, run as the built program.
#include "CliRunner.h"
#include "design-gen/SampleDesigns.h"
#include "StitchBuilders.h"

#include <algorithm>
#include <array>
#include <cairo.h>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

// The settings block of a freshly compiled design (Color-Stop, ten unit
// sizes, T-Sensor, Offset, spare) with a move count.
Bytes FreshSettingsBlock(int moves) {
    // 19 bytes, with the move count at indexes 15 and 16, low byte first: 11 gives 11, 0 and 1000
    // gives 232, 3. The count must fit in 16 bits.
    return {120,
            1,
            1,
            1,
            2,
            2,
            3,
            4,
            1,
            2,
            3,
            4,
            1,
            0,
            2,
            static_cast<std::uint8_t>(moves & 0xFF),
            static_cast<std::uint8_t>(moves >> 8),
            100,
            130};
}

void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// One move as sent. dx and dy are distances without sign, in hundredths of a millimetre; the
// direction is in flags, where 0x80 means X grows and 0x40 means Y grows. A move of (-100, 50) is
// therefore {100, 50, 0x40}. 0x10 marks a colour change and 0x30 the end.
struct Packet {
    std::uint16_t dx, dy;
    std::uint8_t flags, speed;
};

// Each packet becomes 7 bytes: the mark 233, both distances low byte first, flags and speed. {300,
// 300, 0xC0, 55} gives 233, 44, 1, 44, 1, 192, 55.
Bytes Packets(const std::vector<Packet>& packets) {
    Bytes bytes;
    for (const Packet& p : packets)
        Append(bytes, {233, static_cast<std::uint8_t>(p.dx & 0xFF),
                       static_cast<std::uint8_t>(p.dx >> 8), static_cast<std::uint8_t>(p.dy & 0xFF),
                       static_cast<std::uint8_t>(p.dy >> 8), p.flags, p.speed});
    return bytes;
}

// Ordinary records a, b, a colour change c with movement, ordinary records
// d .. j, and the end.
Bytes WorkedExampleDesign() {
    // The order and number of moves matter as much as their lengths: the expected speeds depend on
    // how far ahead the colour change and the end lie. Adding or removing a move shifts the speeds
    // of its neighbours.
    CompiledBuilder design;
    design.Origin()
        .Move(100, 0)         // a
        .Move(0, 200)         // b
        .ColorChange(-150, 0) // c
        .Move(0, -250)        // d
        .Move(300, 300)       // e
        .Move(-100, 50)       // f
        .Move(100, 0)         // g
        .Move(100, 0)         // h
        .Move(100, 0)         // i
        .Move(100, 0)         // j
        .End();
    return design.Data();
}

TEST(CliPackets, WorkedExampleGivesTheExactRunBytes) {
    TempDir dir;
    const Bytes design = WorkedExampleDesign();
    WriteWholeFile(dir.File("d.dat"), design);
    const CliRun run = RunCli("packets " + Quote(dir.File("d.dat")));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;

    // The count of 11 also equals the number of packets: the origin sends none, but the end sends
    // one. Towards the end the speed falls by 7 a packet, 76, 69, 62, 55, and the end packet keeps
    // the last value.
    Bytes expected = FreshSettingsBlock(11); // the origin, a .. j
    Append(expected, Packets({
                         {100, 0, 0x80, 76},   // a: its look-ahead sees c two ahead
                         {0, 200, 0x40, 69},   // b
                         {150, 0, 0x10, 69},   // c: colour change, speed kept
                         {0, 250, 0x00, 62},   // d
                         {300, 300, 0xC0, 55}, // e: the slow-down ends
                         {100, 50, 0x40, 60},  // f: one step back up
                         {100, 0, 0x80, 76},   // g: top speed; the end is four ahead
                         {100, 0, 0x80, 69},   // h
                         {100, 0, 0x80, 62},   // i
                         {100, 0, 0x80, 55},   // j
                         {0, 0, 0x30, 55},     // the end
                     }));
    // The run closes with a single byte after the last packet, so its length is 19 + 7 * packets +
    // 1, here 97.
    expected.push_back(140);
    EXPECT_EQ(run.outBytes, expected);
    EXPECT_EQ(ReadWholeFile(dir.File("d.dat")), design);
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"d.dat"});
}

TEST(CliPackets, StitchFilesAreCompiledAsideAndLeftAlone) {
    // A drop, a colour change without movement (folded into the next drop)
    // and the end, written as DST and as DSB: both give the same bytes.
    DstBuilder dst;
    // The DST form has to switch sequin mode on before its first drop; the DSB form below starts
    // with the drop itself.
    dst.SequinModeToggle().SequinDrop(3, 3).SequinDrop(5, 0).ColorChange().SequinDrop(0, -7).End();
    DsbBuilder dsb;
    dsb.SequinDrop(3, 3).SequinDrop(5, 0).ColorChange().SequinDrop(0, -7).End();
    // The first drop (3, 3) only sets the starting place and appears in no packet. Stitch units
    // are tenths of a millimetre and packets use hundredths, so 5 becomes 50 and -7 becomes 70
    // with the 0x40 bit clear.
    Bytes expected = FreshSettingsBlock(3);
    Append(expected, Packets({{50, 0, 0x80, 76}, {0, 70, 0x10, 76}, {0, 0, 0x30, 76}}));
    expected.push_back(140);

    for (const auto& [name, bytes] :
         {std::pair{"d.dst", dst.Data()}, std::pair{"d.dsb", dsb.Data()}}) {
        // A new folder for each format, so the listing below must hold that one input and nothing
        // else.
        TempDir dir;
        WriteWholeFile(dir.File(name), bytes);
        const CliRun run = RunCli("packets " + Quote(dir.File(name)));
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ(run.outBytes, expected) << name;
        EXPECT_EQ(ReadWholeFile(dir.File(name)), bytes) << name;
        EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{name});
    }
}

TEST(CliPackets, PacketCountMatchesTheSettingsBlockOnSampleDesigns) {
    TempDir dir;
    std::vector<WrittenSample> samples;
    ASSERT_TRUE(WriteSampleDesigns(dir.Path(), samples).ok);
    for (const WrittenSample& sample : samples) {
        const CliRun run = RunCli("packets " + Quote(sample.path));
        ASSERT_EQ(run.status, 0) << sample.fileName << ": " << run.err;
        const Bytes& b = run.outBytes;
        // Has to stop the test here: the sizes are unsigned, so subtracting 20 from a shorter run
        // would wrap to a huge packet count, and b[15] and b[16] might not exist. 20 is the
        // settings block plus the closing byte, and 7 is one packet.
        ASSERT_GE(b.size(), 20u + 7u);
        ASSERT_EQ((b.size() - 20) % 7, 0u) << sample.fileName;
        const std::size_t packets = (b.size() - 20) / 7;
        EXPECT_EQ(b[15] | b[16] << 8, static_cast<int>(packets)) << sample.fileName;
        // One packet per sequin: the first only places the plot, the end goes too.
        EXPECT_EQ(static_cast<int>(packets), sample.sequins) << sample.fileName;
        EXPECT_EQ(b.back(), 140);
        int colourChanges = 0, longMoves = 0;
        for (std::size_t p = 0; p < packets; ++p) {
            // Packets start right behind the 19-byte settings block, so packet 2 begins at index
            // 33.
            const std::uint8_t* packet = &b[19 + 7 * p];
            EXPECT_EQ(packet[0], 233);
            EXPECT_GE(packet[6], 54);
            EXPECT_LE(packet[6], 76);
            // The two bits are read together because the end, 0x30, contains the colour-change bit
            // 0x10; testing that bit alone would count the end as one more change.
            const std::uint8_t kind = packet[5] & 0x30;
            colourChanges += kind == 0x10;
            longMoves += (packet[5] & 0x08) != 0;
            // Works in both directions: the last packet must be the end, and no earlier one may
            // be.
            EXPECT_EQ(kind == 0x30, p + 1 == packets) << sample.fileName << " packet " << p;
        }
        // The first block starts without a change packet, hence the one added.
        EXPECT_EQ(colourChanges + 1, sample.colourBlocks) << sample.fileName;
        EXPECT_EQ(longMoves, sample.longMoves) << sample.fileName;
    }
}

TEST(CliPackets, RefusalsWriteNothingToStandardOutput) {
    TempDir dir;
    // Gives unit 1 the size code 5, which the expected message calls None. The design is otherwise
    // complete, with an end record, so its refusal concerns the sizes and not the structure.
    DesignHeader noUnitOne = FreshDesignHeader(0);
    noUnitOne.unitSize = {5, 5, 1, 1, 1, 1, 1, 1, 1, 1};
    CompiledBuilder wraps(noUnitOne);
    wraps.Origin().Move(100, 0).ColorChange(100, 0).Move(100, 0).End();
    WriteWholeFile(dir.File("wraps.dat"), wraps.Data());
    DstBuilder noEnd;
    noEnd.SequinModeToggle().SequinDrop(1, 1);
    WriteWholeFile(dir.File("noend.dst"), noEnd.Data());
    WriteWholeFile(dir.File("broken.dat"), CompiledBuilder().Origin().Move(1, 1).Data());
    const std::vector<std::string> before = ListFolder(dir.Path());
    const std::pair<const char*, const char*> cases[] = {
        {"wraps.dat", "unit 1, which is sized None"},
        {"noend.dst", "ends without an end code"},
        {"broken.dat", "without an end record"},
        {"missing.dst", "cannot open"},
    };
    for (const auto& [input, message] : cases) {
        // Read before the run and again after it, so that a change to the input shows. For
        // missing.dst the folder listing after the loop shows that the command did not create it.
        const Bytes original = ReadWholeFile(dir.File(input));
        const CliRun run = RunCli("packets " + Quote(dir.File(input)));
        EXPECT_EQ(run.status, 2) << input;
        EXPECT_EQ(Lines(run.err), 1) << input << ": " << run.err;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_TRUE(run.outBytes.empty()) << input;
        EXPECT_EQ(ReadWholeFile(dir.File(input)), original) << input;
    }
    EXPECT_EQ(ListFolder(dir.Path()), before);
}

TEST(CliPackets, FailedWriteToStandardOutputIsAnError) {
    TempDir dir;
    WriteWholeFile(dir.File("d.dat"), WorkedExampleDesign());
    // Passing the path as stdoutPath also keeps RunCli from reading it back: /dev/full yields zero
    // bytes without end, so that read would never finish.
    const CliRun run = RunCli("packets " + Quote(dir.File("d.dat")), "/dev/full");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("standard output"), std::string::npos) << run.err;
}

TEST(CliPackets, UsageErrorsExitWithTwo) {
    // The operands need not exist; the number of operands and the unknown option are enough for a
    // refusal, and nothing may reach standard output, where a reader would take it for packets.
    for (const char* arguments : {"packets", "packets a b", "packets --x"}) {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_TRUE(run.outBytes.empty()) << arguments;
    }
}

// A PNG read back as pixels.
class PngImage {
public:
    // On failure cairo returns a surface in an error state, not null. The destructor can therefore
    // release it in either case, but Ok has to be checked before any pixel is read.
    explicit PngImage(const std::string& path)
        : m_surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~PngImage() { cairo_surface_destroy(m_surface); }
    bool Ok() const { return cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS; }
    int Width() const { return cairo_image_surface_get_width(m_surface); }
    int Height() const { return cairo_image_surface_get_height(m_surface); }
    // Returns red, green and blue, leaving out the top byte. x and y must lie within the image, as
    // nothing checks them here.
    std::array<int, 3> Pixel(int x, int y) const {
        // Rows are found by the stride, which cairo may make longer than 4 * width.
        const unsigned char* row =
            cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
        // Cairo stores such a pixel as one 32-bit word in the machine's byte order, so shifting
        // the whole word works on any machine where picking single bytes would not. 0xFFF0F028
        // gives 240, 240, 40, the yellow below. Copying the word avoids reading it through a
        // pointer of another type.
        std::uint32_t word;
        std::memcpy(&word, row + 4 * x, 4);
        return {int(word >> 16 & 0xFF), int(word >> 8 & 0xFF), int(word & 0xFF)};
    }

    // right and bottom are the last matching pixels, not one past them. The starting values lie
    // outside any image, so the first match replaces all four; with no match count stays 0 and
    // right is less than left, so check count before using the edges.
    struct Box {
        int count = 0, left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    };
    // Where the pixels of one colour lie within the rectangle x0..x1, y0..y1.
    Box Find(std::array<int, 3> colour, int x0, int y0, int x1, int y1) const {
        // x1 and y1 are exclusive, so passing the width and height covers the whole image. Colours
        // must match exactly: pixels blended at a smoothed edge are not counted.
        Box box;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (Pixel(x, y) == colour) {
                    ++box.count;
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y);
                    box.bottom = std::max(box.bottom, y);
                }
        return box;
    }

private:
    cairo_surface_t* m_surface;
};

// These must equal the drawn colours exactly, since Find allows no tolerance; a change of colour
// in the drawing has to be repeated here.
constexpr std::array<int, 3> YELLOW{240, 240, 40};
constexpr std::array<int, 3> PREVIEW_GREY{40, 40, 40};
constexpr std::array<int, 3> SIZE_TEXT{100, 150, 110};

TEST(CliPreview, DrawsThePreviewAsTheViewDoes) {
    TempDir dir;
    std::vector<WrittenSample> samples;
    ASSERT_TRUE(WriteSampleDesigns(dir.Path(), samples).ok);
    const std::string star = dir.File("sample-star.dst");
    const Bytes original = ReadWholeFile(star);
    struct Case {
        const char* sizeOption;
        int width, height;
    };
    // The first case gives no option and so fixes the default size. The second writes over the
    // same star.png, which shows that a successful run replaces an existing picture.
    for (const Case& c : {Case{"", 1366, 768}, Case{" --size 800x600", 800, 600}}) {
        const std::string png = dir.File("star.png");
        const CliRun run = RunCli("preview " + Quote(star) + " " + Quote(png) + c.sizeOption);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.outBytes.empty());
        const PngImage image(png);
        ASSERT_TRUE(image.Ok());
        EXPECT_EQ(image.Width(), c.width);
        EXPECT_EQ(image.Height(), c.height);

        // The start cross-hair: 16 mm across at 96 pixels per inch, about 60 pixels.
        const PngImage::Box cross = image.Find(YELLOW, 0, 0, c.width, c.height);
        // Checked first because an empty Box would give a meaningless negative width below. 16 mm
        // is 16 / 25.4 * 96 = 60.5 pixels, and right - left is one less than the number of pixels
        // covered; the tolerance of 2 takes up both.
        EXPECT_GT(cross.count, 0);
        EXPECT_NEAR(cross.right - cross.left, 60, 2);
        EXPECT_NEAR(cross.bottom - cross.top, 60, 2);
        // The marks of the 456 sequins, all within the client area.
        EXPECT_GT(image.Find(PREVIEW_GREY, 0, 0, c.width, c.height).count, 456);
        // The three size texts in the top-left corner, and nowhere else.
        const PngImage::Box text = image.Find(SIZE_TEXT, 0, 0, c.width, c.height);
        // The bounds keep the text in its corner at both picture sizes: one stray pixel of this
        // colour further right or down would move right or bottom past them.
        EXPECT_GT(text.count, 50);
        EXPECT_LT(text.right, 200);
        EXPECT_LT(text.bottom, 60);
        // Black elsewhere.
        EXPECT_EQ(image.Pixel(c.width - 1, c.height - 1), (std::array<int, 3>{0, 0, 0}));
        EXPECT_EQ(image.Pixel(c.width - 1, 0), (std::array<int, 3>{0, 0, 0}));
    }
    EXPECT_EQ(ReadWholeFile(star), original);
}

TEST(CliPreview, RefusalsLeaveTheOutputAsItWas) {
    TempDir dir;
    DstBuilder dst;
    dst.SequinModeToggle().SequinDrop(0, 0).SequinDrop(50, 50).End();
    WriteWholeFile(dir.File("d.dst"), dst.Data());
    // Three bytes that are no picture, so that even emptying the file before a refusal would show.
    WriteWholeFile(dir.File("old.png"), Bytes{'o', 'l', 'd'});
    const std::vector<std::string> before = ListFolder(dir.Path());
    struct Case {
        std::string arguments;
        int status;
    };
    // 800x600 is accepted in the test above, so 150x600 and 9000x600 are refused for their width
    // alone, and the doubled option for being repeated. The case with the same path twice protects
    // the design from being overwritten by its own picture, and the last one names a folder that
    // does not exist, so opening the output has to fail.
    const std::string in = Quote(dir.File("d.dst")), out = Quote(dir.File("old.png"));
    const Case cases[] = {
        {in + " " + out + " --size 0x0", 2},
        {in + " " + out + " --size 150x600", 2},
        {in + " " + out + " --size 800x", 2},
        {in + " " + out + " --size 9000x600", 2},
        {in + " " + out + " --size", 2},
        {in + " " + out + " --size 800x600 --size 800x600", 2},
        {in, 2},
        {Quote(dir.File("missing.dst")) + " " + out, 2},
        {in + " " + in, 2},
        {in + " " + Quote(dir.File("no-such-folder/x.png")), 2},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli("preview " + c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        // At least one line, not exactly one, because usage errors among these cases may print the
        // usage after the message.
        EXPECT_GE(Lines(run.err), 1) << c.arguments;
        EXPECT_TRUE(run.outBytes.empty()) << c.arguments;
        EXPECT_EQ(ReadWholeFile(dir.File("old.png")), (Bytes{'o', 'l', 'd'})) << c.arguments;
        EXPECT_EQ(ReadWholeFile(dir.File("d.dst")), dst.Data()) << c.arguments;
        // Shows that no temporary picture or compiled copy stays behind, and that no missing
        // folder was created for the output.
        EXPECT_EQ(ListFolder(dir.Path()), before) << c.arguments;
    }
}

} // namespace
