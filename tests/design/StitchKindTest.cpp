// The kind rule (byte 512), the DSB reading of a .dsb file that fails as
// DST, and files that end without their end code.
#include "ConversionHelpers.h"
#include "design/DesignLoadFile.h"
#include "design/DesignReplace.h"
#include "design/StitchFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace {

// Runs one conversion through real files: the input bytes are written out, both files are opened
// by descriptor, and the output is read back by path. The directory is declared before the
// descriptors, so they close first when the function returns.
StitchConversion Convert(const Bytes& stitch, const StitchDecodeOptions& options,
                         std::vector<MoveRecord>* records = nullptr) {
    TempDir dir;
    WriteWholeFile(dir.File("in"), stitch);
    DesignResult result;
    UniqueFd in = OpenDesignPath(dir.File("in"), O_RDONLY, result);
    UniqueFd out = OpenDesignPath(dir.File("out"), O_RDWR | O_CREAT | O_TRUNC, result);
    BufferedWriter writer(out.Get());
    const StitchConversion conversion = ConvertStitchFile(in.Get(), writer, options);
    // The records are read from the file and not from the writer, so bytes still in its buffer
    // would be missing from them without this call.
    writer.Flush();
    // The output is parsed even when the conversion failed; callers look at the records only after
    // the result was ok.
    if (records)
        *records = RecordsOf(ReadWholeFile(dir.File("out")));
    return conversion;
}

// With accept left at false, a file without its end code is refused; the tests that want it taken
// pass true.
StitchDecodeOptions Named(const char* name, bool accept = false) {
    StitchDecodeOptions options;
    options.fileName = name;
    options.acceptUnterminated = accept;
    return options;
}

// DSB records without the 0xE0 record the kind test looks for: sequin drops
// and the end. As DST they hold no end code.
Bytes DsbWithoutKindByte() {
    DsbBuilder dsb;
    Bytes bytes = dsb.SequinDrop(3, 4).SequinDrop(-2, 1).End().Data();
    // Records are three bytes long, so this takes out exactly the one at 512 to 514 and the first
    // drop moves down to byte 512. The records after it stay aligned.
    bytes.erase(bytes.begin() + 512, bytes.begin() + 515); // the 0xE0 record
    return bytes;
}

// A DST file that reads through to its end code, so a .dsb name has nothing to rescue.
Bytes DstDrops() {
    DstBuilder dst;
    return dst.SequinModeToggle().SequinDrop(1, 2).SequinDrop(3, 4).End().Data();
}

TEST(StitchKind, ByteFiveTwelveDecidesAndTheNameOnlyRescuesADsbFile) {
    DsbBuilder withKindByte;
    withKindByte.SequinDrop(1, 1).End();
    struct Case {
        const char* what;
        Bytes bytes;
        const char* name;
        bool ok;
        StitchKind kind;
        StitchKindReason reason;
    };
    const Case cases[] = {
        {"0xE0 in a .dst file", withKindByte.Data(), "a.dst", true, StitchKind::DSB,
         StitchKindReason::KindByte},
        {"good DST named .dsb", DstDrops(), "a.dsb", true, StitchKind::DST,
         StitchKindReason::DstDespiteDsbName},
        {"good DST named .dst", DstDrops(), "a.dst", true, StitchKind::DST,
         StitchKindReason::NoKindByte},
        {"DSB without 0xE0 named .dsb", DsbWithoutKindByte(), "a.dsb", true, StitchKind::DSB,
         StitchKindReason::DsbName},
        {"any case", DsbWithoutKindByte(), "A.DsB", true, StitchKind::DSB,
         StitchKindReason::DsbName},
        {"DSB without 0xE0 named .dst", DsbWithoutKindByte(), "a.dst", false, StitchKind::DST,
         StitchKindReason::NoKindByte},
        {"no name at all", DsbWithoutKindByte(), "", false, StitchKind::DST,
         StitchKindReason::NoKindByte},
        {"ends in dsb without the dot", DsbWithoutKindByte(), "adsb", false, StitchKind::DST,
         StitchKindReason::NoKindByte},
    };
    for (const Case& c : cases) {
        std::vector<MoveRecord> records;
        const StitchConversion conversion = Convert(c.bytes, Named(c.name), &records);
        EXPECT_EQ(conversion.result.ok, c.ok) << c.what << ": " << conversion.result.Describe();
        EXPECT_EQ(conversion.kind, c.kind) << c.what;
        EXPECT_EQ(conversion.kindReason, c.reason) << c.what;
        if (c.ok) {
            EXPECT_EQ(static_cast<std::int32_t>(records.size()), conversion.recordCount)
                << c.what << ": nothing of a failed first try is left in the output";
        }
    }
    const StitchConversion rescued = Convert(DsbWithoutKindByte(), Named("a.dsb"));
    EXPECT_NE(DescribeStitchKind(rescued).find("ends without an end code"), std::string::npos)
        << DescribeStitchKind(rescued);
    EXPECT_NE(DescribeStitchKind(rescued).find(".dsb"), std::string::npos);
    EXPECT_EQ(DescribeStitchKind(rescued).find("not a sequin design"), std::string::npos)
        << "the DSB design it is was found";
}

TEST(StitchKind, ADsbFileThatFailsBothWaysSaysBoth) {
    DsbBuilder endFirst;
    Bytes bytes = endFirst.End().Data();
    bytes.erase(bytes.begin() + 512, bytes.begin() + 515);
    // The two bytes push the end record off its three-byte boundary: the first group is now 0x01,
    // 0x02 and the first byte of the end record, so the end is not met as a whole record.
    bytes.insert(bytes.begin() + 512, {0x01, 0x02}); // and a byte pattern DST cannot end
    const StitchConversion conversion = Convert(bytes, Named("x.dsb"));
    EXPECT_FALSE(conversion.result.ok);
    // DsbName shows that the second reading was tried, and dstFailure keeps the message of the
    // first, so neither failure hides the other.
    EXPECT_EQ(conversion.kindReason, StitchKindReason::DsbName);
    EXPECT_FALSE(conversion.dstFailure.empty());
}

// A file that stops after a whole record, or inside one: what was found, the
// refusal without the option, the design up to the last whole record with it.
TEST(Unterminated, RefusedSayingWhatWasFoundOrTakenUpToTheLastWholeRecord) {
    DstBuilder base;
    base.SequinModeToggle().SequinDrop(1, 1).SequinDrop(2, 0).ColorChange(0, 1).SequinDrop(1, 1);
    base.Stitch(5, 0); // travel after the last drop: carried into the end
    const Bytes whole = base.Data();
    Bytes torn = whole;
    torn.push_back(0x01);
    torn.push_back(0x02);
    struct Case {
        const char* what;
        Bytes bytes;
        std::int64_t trailing;
    };
    for (const Case& c :
         {Case{"ends after a whole record", whole, 0}, Case{"ends inside a record", torn, 2}}) {
        const StitchConversion refused = Convert(c.bytes, Named("u.dst"));
        EXPECT_FALSE(refused.result.ok) << c.what;
        EXPECT_NE(refused.result.message.find("without an end code"), std::string::npos);
        EXPECT_EQ(refused.result.offset, static_cast<std::int64_t>(c.bytes.size())) << c.what;
        const UnterminatedEnd& found = refused.unterminated;
        EXPECT_TRUE(found.found);
        EXPECT_EQ(found.stitchRecords, 6) << c.what;
        EXPECT_EQ(found.sequinDrops, 3) << c.what;
        EXPECT_EQ(found.colourChanges, 1) << c.what;
        EXPECT_EQ(found.lastRecordOffset, 512 + 5 * 3) << c.what;
        EXPECT_EQ(found.trailingBytes, c.trailing) << c.what;
        const std::string text = DescribeUnterminated(found);
        EXPECT_NE(text.find("3 sequin drops"), std::string::npos) << text;
        EXPECT_NE(text.find("byte 527"), std::string::npos) << text;

        std::vector<MoveRecord> records;
        const StitchConversion taken = Convert(c.bytes, Named("u.dst", true), &records);
        ASSERT_TRUE(taken.result.ok) << c.what << ": " << taken.result.Describe();
        EXPECT_TRUE(taken.unterminated.found);
        ASSERT_EQ(records.size(), 5u) << c.what; // origin, drop, change, drop, end
        EXPECT_TRUE(records.back().IsEnd());
        EXPECT_EQ(DecodeMoveRecord(records.back()).dx, 50) << "the travel reaches the end record";
    }
    // Nothing but travel: there is no design even as it stands.
    DstBuilder travel;
    travel.Stitch(3, 3).Stitch(1, 1);
    const StitchConversion none = Convert(travel.Data(), Named("t.dst", true));
    EXPECT_FALSE(none.result.ok);
    EXPECT_NE(none.result.message.find("not a sequin design"), std::string::npos);
    // Accepting an unterminated file never makes a DSB file pass for DST.
    Bytes dsbTorn = DsbWithoutKindByte();
    dsbTorn.resize(dsbTorn.size() - 3); // without its end code
    const StitchConversion dsb = Convert(dsbTorn, Named("a.dsb", true));
    ASSERT_TRUE(dsb.result.ok) << dsb.result.Describe();
    EXPECT_EQ(dsb.kind, StitchKind::DSB);
    EXPECT_EQ(dsb.kindReason, StitchKindReason::DsbName);
}

TEST(Unterminated, TheLoadAsksAndTakesTheDesignOnlyWhenTold) {
    TempDir dir;
    const std::string path = dir.File("u.dst");
    DstBuilder dst;
    const Bytes bytes = dst.SequinModeToggle().SequinDrop(1, 1).SequinDrop(1, 1).Data();
    WriteWholeFile(path, bytes);
    const DesignLoadFile asked = PrepareDesignForLoad(path);
    EXPECT_FALSE(asked.result.ok);
    EXPECT_TRUE(asked.askUnterminated);
    EXPECT_NE(asked.question.find("2 sequin drops"), std::string::npos) << asked.question;
    EXPECT_NE(asked.question.find("Load the design as it stands"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(path), bytes);
    EXPECT_EQ(ListFolder(dir.Path()), std::vector<std::string>{"u.dst"});

    StitchDecodeOptions accept;
    accept.acceptUnterminated = true;
    const DesignLoadFile taken = PrepareDesignForLoad(path, accept);
    ASSERT_TRUE(taken.result.ok) << taken.result.Describe();
    EXPECT_FALSE(taken.askUnterminated);
    EXPECT_TRUE(taken.compiledNow);
    // The question said what the file holds: no notice says it again.
    for (const std::string& notice : taken.notices)
        EXPECT_EQ(notice.find("last whole record"), std::string::npos) << notice;
    EXPECT_TRUE(taken.stitch.unterminated.found);
    EXPECT_EQ(ReadWholeFile(taken.keptOriginal), bytes);

    // Another damage is refused without a question.
    DstBuilder endFirst;
    WriteWholeFile(path, endFirst.End().Data());
    EXPECT_FALSE(PrepareDesignForLoad(dir.File("u.dst")).askUnterminated);
}

// A text file under a stitch file's name, and other files without a single
// sequin drop and without an end code: no sequin design, whatever the name
// or the options, and no question that offers to take it as it stands.
TEST(NotASequinDesign, RefusedAtOnceWithoutTheUnterminatedQuestion) {
    const std::string text = "Order 4411: two jackets, gold sequins on the back.\n";
    Bytes textFile;
    while (textFile.size() < 700)
        textFile.insert(textFile.end(), text.begin(), text.end());
    DstBuilder jumpsOnly; // 0x83 outside sequin mode is a jump, not a drop
    jumpsOnly.Jump(10, 0).ColorChange(0, 5).Jump(-3, 2).Stitch(1, 1);
    DstBuilder modeClosed; // drops only after the mode was switched off
    modeClosed.SequinModeToggle().SequinModeToggle().Jump(4, 4);
    DsbBuilder dsbStitches;
    dsbStitches.Stitch(3, 3).ColorChange(1, 0).Stitch(2, 2);
    struct Case {
        const char* what;
        Bytes bytes;
        const char* name;
    };
    const Case cases[] = {
        {"text named .dst", textFile, "notes.dst"},
        {"text named .DSB", textFile, "notes.DSB"},
        {"DST jumps and a colour change", jumpsOnly.Data(), "j.dst"},
        {"DST 0x83 after sequin mode closed", modeClosed.Data(), "m.dst"},
        {"DSB stitches and a colour change", dsbStitches.Data(), "s.dsb"},
    };
    for (const Case& c : cases) {
        for (const bool accept : {false, true}) {
            const StitchConversion conversion = Convert(c.bytes, Named(c.name, accept));
            EXPECT_FALSE(conversion.result.ok) << c.what;
            EXPECT_NE(conversion.result.message.find("not a sequin design"), std::string::npos)
                << c.what << ": " << conversion.result.message;
            EXPECT_FALSE(conversion.endCodeMissing) << c.what;
        }
        TempDir dir;
        const std::string path = dir.File(c.name);
        WriteWholeFile(path, c.bytes);
        const DesignLoadFile load = PrepareDesignForLoad(path);
        EXPECT_FALSE(load.result.ok) << c.what;
        EXPECT_FALSE(load.askUnterminated) << c.what << ": " << load.question;
        EXPECT_NE(load.result.message.find("not a sequin design"), std::string::npos)
            << load.result.Describe();
        EXPECT_EQ(ReadWholeFile(path), c.bytes) << c.what;
    }
    // One sequin drop anywhere makes it a damaged design, which is asked about.
    DstBuilder oneDrop;
    oneDrop.Jump(10, 0).SequinModeToggle().SequinDrop(1, 1).SequinModeToggle().Jump(2, 2);
    const StitchConversion damaged = Convert(oneDrop.Data(), Named("d.dst"));
    EXPECT_TRUE(damaged.endCodeMissing) << damaged.result.Describe();
}

// A .dsb file whose bytes decode as DST is loaded as DST, and the load says so.
TEST(StitchKind, ADsbNamedFileReadAsDstIsToldToTheOperator) {
    TempDir dir;
    const std::string path = dir.File("jacket.dsb");
    WriteWholeFile(path, DstDrops());
    const DesignLoadFile load = PrepareDesignForLoad(path, Named("jacket.dsb"));
    ASSERT_TRUE(load.result.ok) << load.result.Describe();
    EXPECT_EQ(load.stitch.kind, StitchKind::DST);
    bool told = false;
    for (const std::string& notice : load.notices)
        told = told ||
               (notice.find("read as DST") != std::string::npos &&
                notice.find(".dsb") != std::string::npos && notice.find(path) != std::string::npos);
    EXPECT_TRUE(told) << "no notice names the DST reading of " << path;

    // A .dst file read as DST is the ordinary case: nothing to say.
    const std::string plain = dir.File("jacket.dst");
    WriteWholeFile(plain, DstDrops());
    for (const std::string& notice : PrepareDesignForLoad(plain, Named("jacket.dst")).notices)
        EXPECT_EQ(notice.find("read as DST"), std::string::npos) << notice;
}

} // namespace
