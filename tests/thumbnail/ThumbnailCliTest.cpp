// tessaro-cli thumbnail, run as the built program: its pixels against the
// preview of the same design scaled down, the desktop's keys in the PNG,
// the file left alone, damaged files refused without an image.
#include "CliRunner.h"
#include "StitchBuilders.h"

#include <array>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <zlib.h>

namespace {

using Colour = std::array<int, 3>;
constexpr Colour BLACK{0, 0, 0};
constexpr Colour PREVIEW_GREY{40, 40, 40};
// The first three units' colours as the operator guide lists them.
constexpr Colour RED{255, 0, 0};
constexpr Colour BLUE{0, 0, 255};
constexpr Colour GREEN{0, 255, 0};

class PngImage {
public:
    explicit PngImage(const std::string& path)
        : m_surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~PngImage() { cairo_surface_destroy(m_surface); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
    bool Ok() const { return cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS; }
    int Width() const { return cairo_image_surface_get_width(m_surface); }
    int Height() const { return cairo_image_surface_get_height(m_surface); }
    Colour Pixel(int x, int y) const {
        const unsigned char* row =
            cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
        std::uint32_t word;
        std::memcpy(&word, row + 4 * x, 4);
        return {int(word >> 16 & 0xFF), int(word >> 8 & 0xFF), int(word & 0xFF)};
    }

private:
    cairo_surface_t* m_surface;
};

struct Point {
    double x = 0, y = 0;
};

// Centres of the blobs of one colour: pixels within `reach` of a blob's
// first pixel belong to it (the start cross-hair cuts the first mark into
// quarters; marks lie much further apart than `reach`). Blobs of fewer than
// `least` pixels are the edges of the size texts.
std::vector<Point> BlobCentres(const PngImage& image, Colour colour, double reach, int least) {
    struct Blob {
        Point seed, sum;
        int count = 0;
    };
    std::vector<Blob> blobs;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            if (image.Pixel(x, y) != colour)
                continue;
            Blob* into = nullptr;
            for (Blob& blob : blobs)
                if (std::hypot(blob.seed.x - x, blob.seed.y - y) < reach)
                    into = &blob;
            if (!into) {
                blobs.push_back({{double(x), double(y)}, {}, 0});
                into = &blobs.back();
            }
            into->sum.x += x;
            into->sum.y += y;
            ++into->count;
        }
    std::vector<Point> centres;
    for (const Blob& blob : blobs)
        if (blob.count >= least)
            centres.push_back({blob.sum.x / blob.count, blob.sum.y / blob.count});
    return centres;
}

// Three rows of three sequins 30 mm apart, one unit a row: unit 1 along the
// bottom from the origin, unit 2 above it, unit 3 on top.
Bytes RowsDesign() {
    CompiledBuilder design;
    design.Origin().Move(3000, 0).Move(3000, 0);
    design.ColorChange().Move(0, 3000).Move(-3000, 0).Move(-3000, 0);
    design.ColorChange().Move(0, 3000).Move(3000, 0).Move(3000, 0);
    return design.End().Data();
}

// A small DST design: a colour change between two drops.
Bytes DstDesign() {
    DstBuilder dst;
    dst.SequinModeToggle().SequinDrop(50, 0).ColorChange().SequinDrop(0, 50);
    return dst.SequinModeToggle().End().Data();
}

struct Chunk {
    std::string type;
    Bytes data;
    bool crcOk = false;
};

std::vector<Chunk> PngChunks(const Bytes& png) {
    std::vector<Chunk> chunks;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length =
            std::uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        if (at + 12 + length > png.size())
            break;
        Chunk chunk;
        chunk.type.assign(png.begin() + at + 4, png.begin() + at + 8);
        chunk.data.assign(png.begin() + at + 8, png.begin() + at + 8 + length);
        const std::size_t c = at + 8 + length;
        const std::uint32_t stored =
            std::uint32_t(png[c]) << 24 | png[c + 1] << 16 | png[c + 2] << 8 | png[c + 3];
        chunk.crcOk = crc32(0, png.data() + at + 4, length + 4) == stored;
        chunks.push_back(chunk);
        at += 12 + length;
    }
    return chunks;
}

std::map<std::string, std::string> TextKeys(const Bytes& png) {
    std::map<std::string, std::string> keys;
    for (const Chunk& chunk : PngChunks(png)) {
        if (chunk.type != "tEXt")
            continue;
        const std::string text(chunk.data.begin(), chunk.data.end());
        const std::size_t nul = text.find('\0');
        keys[text.substr(0, nul)] = nul == std::string::npos ? "" : text.substr(nul + 1);
    }
    return keys;
}

TEST(CliThumbnail, MarksSitWhereThePreviewScaledDownPutsThemInTheirUnitsColours) {
    TempDir dir;
    const std::string design = dir.File("rows.dat");
    WriteWholeFile(design, RowsDesign());
    ASSERT_EQ(RunCli("preview " + Quote(design) + " " + Quote(dir.File("preview.png"))).status, 0);
    const CliRun run =
        RunCli("thumbnail " + Quote(design) + " " + Quote(dir.File("thumb.png")) + " --size 256");
    ASSERT_EQ(run.status, 0) << run.err;
    const PngImage preview(dir.File("preview.png"));
    const PngImage thumb(dir.File("thumb.png"));
    ASSERT_TRUE(preview.Ok() && thumb.Ok());
    ASSERT_EQ(thumb.Width(), 256);
    ASSERT_EQ(thumb.Height(), 256);

    // The model: the preview's mark centres, their box's centre moved to the
    // square's centre and its longer side scaled to 256 less a 16-pixel
    // margin each side.
    const std::vector<Point> marks = BlobCentres(preview, PREVIEW_GREY, 60, 50);
    ASSERT_EQ(marks.size(), 9u);
    Point low{1e9, 1e9}, high{-1e9, -1e9};
    for (const Point& p : marks) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    const double scale = (256 - 2 * 16) / std::max(high.x - low.x, high.y - low.y);
    std::vector<Point> expected;
    for (const Point& p : marks) {
        const Point at{128 + (p.x - (low.x + high.x) / 2) * scale,
                       128 + (p.y - (low.y + high.y) / 2) * scale};
        expected.push_back(at);
        // Rows from the bottom: units 1, 2, 3.
        const Colour unit = p.y > high.y - 5 ? RED : p.y < low.y + 5 ? GREEN : BLUE;
        bool found = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                found = found || thumb.Pixel(int(std::lround(at.x)) + dx,
                                             int(std::lround(at.y)) + dy) == unit;
        EXPECT_TRUE(found) << "no mark of its unit's colour at " << at.x << ", " << at.y;
    }
    // Black everywhere else: no cross-hair, texts or stray marks.
    int stray = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            bool nearMark = false;
            for (const Point& at : expected)
                nearMark = nearMark || std::hypot(at.x - x, at.y - y) < 30;
            stray += !nearMark && thumb.Pixel(x, y) != BLACK;
        }
    EXPECT_EQ(stray, 0);
}

TEST(CliThumbnail, CarriesTheFilesUriAndModificationTime) {
    TempDir dir;
    const std::string design = dir.File("order 12%.dst");
    WriteWholeFile(design, RowsDesign());
    struct stat st {};
    ASSERT_EQ(::stat(design.c_str(), &st), 0);
    const CliRun run =
        RunCli("thumbnail " + Quote(design) + " " + Quote(dir.File("t.png")) + " --size 64");
    ASSERT_EQ(run.status, 0) << run.err;
    const Bytes png = ReadWholeFile(dir.File("t.png"));
    for (const Chunk& chunk : PngChunks(png))
        EXPECT_TRUE(chunk.crcOk) << chunk.type;
    const auto keys = TextKeys(png);
    ASSERT_EQ(design.front(), '/');
    const std::string folder = design.substr(0, design.rfind('/'));
    EXPECT_EQ(keys.at("Thumb::URI"), "file://" + folder + "/order%2012%25.dst");
    EXPECT_EQ(keys.at("Thumb::MTime"), std::to_string(st.st_mtime));
    EXPECT_EQ(PngImage(dir.File("t.png")).Width(), 64);
}

TEST(CliThumbnail, NeverChangesTheFile) {
    TempDir dir;
    DsbBuilder dsb;
    dsb.SequinDrop(30, 0).SequinDrop(0, 30).ColorChange().SequinDrop(-30, 0).End();
    CompiledBuilder compiled;
    compiled.Origin().Move(500, 0).ColorChange(0, 500).Move(-500, 0).End();
    const std::map<std::string, Bytes> files = {
        {"a.dst", DstDesign()}, {"b.dsb", dsb.Data()}, {"c.dat", compiled.Data()}};
    for (const auto& [name, bytes] : files) {
        const std::string path = dir.File(name);
        WriteWholeFile(path, bytes);
        // An mtime in the past, so a rewrite within the same second shows.
        const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        const CliRun run = RunCli("thumbnail " + Quote(path) + " " + Quote(path + ".png"));
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ(ReadWholeFile(path), bytes) << name;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, 1000000000) << name;
        EXPECT_EQ(st.st_mtim.tv_nsec, 0) << name;
        EXPECT_TRUE(PngImage(path + ".png").Ok()) << name;
    }
}

// A file manager's sandbox (GNOME's runs each thumbnailer with a /tmp of
// its own) does not show the folder $TMPDIR names: the stitch file is then
// decoded under /tmp, where the other commands still name the bad TMPDIR.
TEST(CliThumbnail, ATmpdirTheSandboxDoesNotShowStillGivesAnImage) {
    TempDir dir;
    WriteWholeFile(dir.File("a.dst"), DstDesign());
    const std::string tmpdir = "TMPDIR=" + Quote(dir.File("tmp-user-1000"));
    const CliRun thumbnail = RunCliWithEnvironment(tmpdir, "thumbnail " + Quote(dir.File("a.dst")) +
                                                               " " + Quote(dir.File("a.png")));
    EXPECT_EQ(thumbnail.status, 0) << thumbnail.err;
    EXPECT_TRUE(PngImage(dir.File("a.png")).Ok());
    const CliRun info = RunCliWithEnvironment(tmpdir, "info " + Quote(dir.File("a.dst")));
    EXPECT_EQ(info.status, 2);
    EXPECT_NE(info.err.find("TMPDIR " + dir.File("tmp-user-1000") +
                            " cannot hold a temporary folder: it does not exist"),
              std::string::npos)
        << info.err;
}

TEST(CliThumbnail, RefusesDamagedFilesWithoutAnImage) {
    TempDir dir;
    Bytes truncated = DstDesign();
    truncated.resize(truncated.size() - 4); // no end record, a record cut in two
    Bytes compiled = CompiledBuilder().Origin().Move(100, 0).End().Data();
    compiled.resize(compiled.size() - 3);
    const std::map<std::string, Bytes> files = {
        {"short.dst", Bytes(100, ' ')},
        {"cut.dst", truncated},
        {"cut.dat", compiled},
        {"empty.dsb", {}},
    };
    for (const auto& [name, bytes] : files) {
        const std::string path = dir.File(name);
        WriteWholeFile(path, bytes);
        const CliRun run = RunCli("thumbnail " + Quote(path) + " " + Quote(dir.File("x.png")));
        EXPECT_EQ(run.status, 2) << name;
        EXPECT_EQ(Lines(run.err), 1) << name << ": " << run.err;
        EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
        struct stat st {};
        EXPECT_NE(::stat(dir.File("x.png").c_str(), &st), 0) << name << " left an image";
        EXPECT_EQ(ReadWholeFile(path), bytes) << name;
    }
    // A missing file, and an earlier thumbnail left as it was.
    WriteWholeFile(dir.File("old.png"), Bytes{1, 2, 3});
    const CliRun missing =
        RunCli("thumbnail " + Quote(dir.File("none.dst")) + " " + Quote(dir.File("old.png")));
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(ReadWholeFile(dir.File("old.png")), (Bytes{1, 2, 3}));
}

TEST(CliThumbnail, CommandLinesItCannotTake) {
    TempDir dir;
    const std::string design = dir.File("a.dst");
    WriteWholeFile(design, DstDesign());
    for (const std::string& arguments :
         {std::string("thumbnail"), "thumbnail " + design,
          "thumbnail " + design + " o.png --size 8", "thumbnail " + design + " o.png --size 2000",
          "thumbnail " + design + " o.png --size x", "thumbnail " + design + " o.png --bogus"}) {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
    }
    EXPECT_EQ(RunCli("thumbnail " + Quote(design) + " " + Quote(design)).status, 2);
    EXPECT_EQ(ReadWholeFile(design), DstDesign());
}

} // namespace
