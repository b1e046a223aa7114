/*
 * Runs the in-place compile on sample stitch files and compares each outcome with a table. Every
 * sample is copied into its own temporary folder, so the compile replaces the copy and the source
 * stays as it is. A converted sample must leave a kept original and a well-formed record list; a
 * refused one must leave the folder and the bytes as they were. A last test counts the colour
 * changes in one converted design.
 */
#include "ConversionHelpers.h"
#include "design/DesignReplace.h"
#include "design/KeptOriginal.h"
#include "design/MoveListReader.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// For a refused sample the loop goes on before it reaches kind, reason and records, so those
// values are not compared there.
struct Sample {
    const char* name;
    bool converts;
    const char* refusal; // part of the message when refused
    StitchKind kind;
    StitchKindReason reason;
    // Counts the origin and the end record too, so 2 means a design with nothing between them.
    std::int32_t records;
};

// The DSB samples do not start with 0xE0 and find no end code as DST: their
// names let them be read as DSB. Two DST samples reach the end code before
// any other event.
const Sample SAMPLES[] = {
    {"Star.DST", true, "", StitchKind::DST, StitchKindReason::NoKindByte, 2},
    {"Cake_3.dst", true, "", StitchKind::DST, StitchKindReason::NoKindByte, 19},
    {"Embroidermodder.DST", false, "holds no sequin drops", StitchKind::DST,
     StitchKindReason::NoKindByte, 0},
    {"shamrockin.dst", false, "holds no sequin drops", StitchKind::DST,
     StitchKindReason::NoKindByte, 0},
    {"Star.DSB", true, "", StitchKind::DSB, StitchKindReason::DsbName, 2},
    {"Embroidermodder.DSB", true, "", StitchKind::DSB, StitchKindReason::DsbName, 13},
    {"Cake_3.dsb", true, "", StitchKind::DSB, StitchKindReason::DsbName, 63},
};

TEST(Samples, EachIsConvertedOrRefusedCleanly) {
    for (const Sample& sample : SAMPLES) {
        const std::string source = std::string(SAMPLES_DIR) + "/" + sample.name;
        const Bytes original = ReadWholeFile(source);
        ASSERT_FALSE(original.empty()) << source;

        TempDir dir;
        // The copy keeps the sample's name because the name can decide the kind, as
        // StitchKindReason::DsbName shows.
        const std::string path = dir.File(sample.name);
        WriteWholeFile(path, original);
        const CompiledConversion compiled = CompileDesignInPlace(path);
        EXPECT_EQ(compiled.result.ok, sample.converts)
            << sample.name << ": " << compiled.result.Describe();
        if (!sample.converts) {
            EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{sample.name});
            EXPECT_NE(compiled.result.message.find(sample.refusal), std::string::npos)
                << sample.name << ": " << compiled.result.message;
            // A refusal must point past the header and no further than the end of the file.
            EXPECT_GE(compiled.result.offset, 512);
            EXPECT_LE(compiled.result.offset, static_cast<std::int64_t>(original.size()));
            EXPECT_EQ(ReadWholeFile(path), original) << sample.name;
            continue;
        }
        EXPECT_EQ(compiled.kind, sample.kind) << sample.name;
        EXPECT_EQ(compiled.stitch.kindReason, sample.reason) << sample.name;
        EXPECT_EQ(compiled.recordCount, sample.records) << sample.name;
        EXPECT_EQ(ListFolder(dir.Path()),
                  (std::vector<std::string>{sample.name, KEPT_ORIGINALS_FOLDER}));
        EXPECT_EQ(ReadWholeFile(dir.File(std::string(KEPT_ORIGINALS_FOLDER) + "/" + sample.name)),
                  original)
            << sample.name << ": the original is kept byte for byte";
        const Bytes output = ReadWholeFile(path);
        // Nothing may follow the last record: 19 records must give 512 + 228 = 740 bytes.
        EXPECT_EQ(output.size(), 512u + 12u * static_cast<std::size_t>(compiled.recordCount));
        const auto records = RecordsOf(output);
        ASSERT_FALSE(records.empty());
        // The origin record has no flags at all, not even sign bits, so the loop below starts at
        // record 1.
        EXPECT_EQ(records.front().flags, 0u);
        EXPECT_TRUE(records.back().IsEnd());
        for (std::size_t i = 1; i < records.size(); ++i) {
            const std::uint8_t f = records[i].FlagByte();
            EXPECT_EQ(__builtin_popcount(f & (REC_X_POS | REC_X_NEG)), 1) << sample.name << i;
            EXPECT_EQ(__builtin_popcount(f & (REC_Y_POS | REC_Y_NEG)), 1) << sample.name << i;
            // An end record before the last place would cut the design short, as a walk stops at
            // the first one.
            EXPECT_EQ(records[i].IsEnd(), i + 1 == records.size());
        }
    }
}

TEST(Samples, CakeKeepsItsColourChanges) {
    const ConvertedDesign d = ConvertBytes(ReadWholeFile(std::string(SAMPLES_DIR) + "/Cake_3.dst"));
    ASSERT_TRUE(d.conversion.result.ok) << d.conversion.result.Describe();
    int changes = 0;
    // The 19 records that SAMPLES expects for this file leave 17 between the origin and the end
    // record, which is the lower bound below.
    for (const MoveRecord& r : d.records)
        changes += r.IsColourChange() ? 1 : 0;
    // 18 colour changes, the first of which may have become the origin record.
    EXPECT_GE(changes, 17);
    EXPECT_LE(changes, 18);
}

} // namespace
