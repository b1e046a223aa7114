/*
 * Builds a fixed catalogue of sequin designs from the shape functions and writes each as a stitch
 * file. Every design is encoded, measured against the work area and only then written, so one that
 * is too large never reaches the disk. Lengths here are in 0.1 mm.
 */
#include "design-gen/SampleDesigns.h"

#include "design/DesignReplace.h"
#include "design-gen/SampleShapes.h"

#include <filesystem>

namespace {

// The work area in 0.1 mm: X 340 mm, Y 400 mm (the fresh Y area).
constexpr std::int32_t WORK_AREA_X = 3400;
constexpr std::int32_t WORK_AREA_Y = 4000;

// Each shape is one colour block. The ring's radius of 700 clears the outer star's points at 600,
// and the inner star's points at 300 reach past the outer star's notches at 240.
SequinDesign Star() {
    return {"STAR",
            {StarOutline({0, 0}, 600, 240, 25), Ring({0, 0}, 700, 25),
             StarOutline({0, 0}, 300, 120, 20)}};
}

// The radius grows from 50 to 1400 at 60 a turn, which is 1350 / 60 = 22.5 turns.
SequinDesign SpiralDesign() {
    return {"SPIRAL", Spiral(50, 1400, 60, 30, 4)};
}

// Radii run from 200 to 1100 in steps of 100, so the widest ring spans 2200 of the 3400 allowed
// along X.
SequinDesign Rings() {
    SequinDesign design{"RINGS", {}};
    for (int k = 0; k < 10; ++k)
        design.blocks.push_back(Ring({0, 0}, 200 + 100 * k, 25));
    return design;
}

// At height 480 a font unit is 80 and letters start 440 apart, so seven letters span 6 * 440 + 320
// = 2960, inside the 3400 limit. A longer word or taller letters need this sum again.
SequinDesign Letters() {
    return {"TESSARO", StrokeLetters("TESSARO", 480, 20)};
}

// 20,000 sequins in 125 columns make 160 rows, 16 to a block. The grid spans 124 * 20 = 2480 by
// 159 * 20 = 3180.
SequinDesign Grid() {
    return {"GRID", SequinGrid(20000, 125, 20, 10)};
}

} // namespace

std::vector<SampleDesign> SampleDesigns() {
    return {
        {"sample-star.dst", StitchKind::DST, "star outline, ring and inner star", Star()},
        {"sample-star.dsb", StitchKind::DSB, "the same star as a DSB file", Star()},
        {"sample-spiral.dsb", StitchKind::DSB, "spiral of 22 turns in 4 colour blocks",
         SpiralDesign()},
        {"sample-rings.dst", StitchKind::DST, "10 concentric rings, one colour each", Rings()},
        {"sample-letters.dsb", StitchKind::DSB,
         "the word TESSARO, one colour per letter; 3 long moves between strokes", Letters()},
        {"sample-grid.dst", StitchKind::DST, "grid of 20,000 sequins in 10 bands", Grid()},
    };
}

DesignResult WriteStitchFile(const std::string& path, const EncodedStitchFile& file) {
    return ReplaceFileAtomically(path, "", [&](BufferedWriter& out) {
        return out.Write(file.bytes.data(), file.bytes.size()) ? DesignResult::Ok() : out.Error();
    });
}

// Stops at the first failure. Samples finished before it stay on disk, and `written` lists just
// those.
DesignResult WriteSampleDesigns(const std::string& folder, std::vector<WrittenSample>& written) {
    written.clear();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return DesignResult::Fail("cannot create " + folder + ": " + error.message());
    for (const SampleDesign& sample : SampleDesigns()) {
        const EncodedStitchFile file = EncodeSequinStitchFile(sample.design, sample.kind);
        // Compares the span, not the position, so a design may lie anywhere around its origin.
        if (file.max.x - file.min.x > WORK_AREA_X || file.max.y - file.min.y > WORK_AREA_Y)
            return DesignResult::Fail(sample.fileName + " does not fit the work area");
        WrittenSample info;
        info.path = folder + "/" + sample.fileName;
        const DesignResult result = WriteStitchFile(info.path, file);
        if (!result.ok)
            return result;
        info.fileName = sample.fileName;
        info.kind = sample.kind;
        info.description = sample.description;
        info.sequins = file.sequins;
        info.colourBlocks = file.colourChanges + 1;
        info.longMoves = file.longMoves;
        info.min = file.min;
        info.max = file.max;
        written.push_back(info);
    }
    return DesignResult::Ok();
}
