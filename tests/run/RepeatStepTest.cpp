/*
 * Builds small compiled designs in a temporary folder, runs the repeat step on them and checks the
 * rewritten file byte by byte, record by record or by where its sequins land. The fixture first
 * loads a design into the global run settings, then takes the step's inputs from those settings,
 * so a load has to come before a run. Two independent walks, one over the single list and one over
 * the arranged list, turn records into landing points per colour block, which lets copies be
 * compared whatever order they are sewn in. Further tests cover restoring the single design,
 * leaving the file alone, failed writes and refused input.
 */
#include "design/CompiledDesign.h"
#include "design/DesignReplace.h"
#include "run/DesignStatistics.h"
#include "run/RepeatStep.h"
#include "run/RunSettings.h"
#include "StitchBuilders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <utility>

namespace {

using Point = std::pair<std::int64_t, std::int64_t>;
// Landing points of the sequins, per colour block.
using BlockSequins = std::vector<std::multiset<Point>>;

// Raw record fields as they lie in the file, not the decoded movement. Equality covers the flags
// too, so two records that move the same way but are stored differently compare as different.
struct StoredRecord {
    std::int32_t x, y;
    std::uint32_t flags;
    bool operator==(const StoredRecord&) const = default;
};

// Lets gtest print a readable list when two lists differ. The switch back to decimal matters
// because hex stays set on a stream and would change how the next record's x and y print.
std::ostream& operator<<(std::ostream& out, const StoredRecord& r) {
    return out << "(" << r.x << ", " << r.y << ", 0x" << std::hex << r.flags << std::dec << ")";
}

StoredRecord Stored(const MoveRecord& r) {
    return {r.x, r.y, r.flags};
}

// Records from `offset` up to and including the first end record.
std::vector<MoveRecord> ListAt(const Bytes& file, std::size_t& offset) {
    // The offset is both input and output: on return it stands on the first byte after the end
    // record, where the caller goes on reading what lies behind the list.
    std::vector<MoveRecord> records;
    while (offset + MOVE_RECORD_SIZE <= file.size()) {
        records.push_back(ParseMoveRecord(file.data() + offset));
        offset += MOVE_RECORD_SIZE;
        if (records.back().IsEnd())
            return records;
    }
    // ADD_FAILURE marks the test as failed but does not stop it, so the records read so far still
    // go back to the caller.
    ADD_FAILURE() << "list without an end record";
    return records;
}

std::vector<MoveRecord> FirstList(const Bytes& file) {
    // Works on its own offset, so callers that need only the first list do not have to track where
    // it ends.
    std::size_t offset = MOVE_LIST_OFFSET;
    return ListAt(file, offset);
}

std::vector<StoredRecord> StoredList(const std::vector<MoveRecord>& records) {
    std::vector<StoredRecord> out;
    for (const MoveRecord& r : records)
        out.push_back(Stored(r));
    return out;
}

// The single design: every record without colour change or end drops a
// sequin; a colour change starts the next block.
BlockSequins SingleSequins(const std::vector<MoveRecord>& records, Point offset = {0, 0}) {
    // Starts with one block because the records before the first change form a block of their own.
    // The result thus has one block more than the list has changes, and some may be empty.
    BlockSequins blocks(1);
    Point at{0, 0};
    for (const MoveRecord& r : records) {
        const MoveDelta d = DecodeMoveRecord(r);
        // The position moves on before the flags are looked at, so the movement of a colour change
        // counts even though the change drops nothing here. Skipping it would shift every later
        // block.
        at.first += d.dx;
        at.second += d.dy;
        if (r.IsEnd())
            break;
        if (r.IsColourChange()) {
            blocks.emplace_back();
            continue;
        }
        blocks.back().insert({at.first + offset.first, at.second + offset.second});
    }
    return blocks;
}

// The arranged list: a block-change record lands on the first sequin of the
// new block; a change followed by another change or the end (an empty block)
// drops nothing.
BlockSequins ArrangedSequins(const std::vector<MoveRecord>& records) {
    BlockSequins blocks(1);
    Point at{0, 0};
    for (std::size_t i = 0; i < records.size(); ++i) {
        const MoveRecord& r = records[i];
        const MoveDelta d = DecodeMoveRecord(r);
        at.first += d.dx;
        at.second += d.dy;
        if (r.IsEnd())
            break;
        if (r.IsColourChange()) {
            blocks.emplace_back();
            // Needs a list closed by an end record, so that a change has a record after it. Unlike
            // in the single design, a change falls through to the insert below unless its block is
            // empty.
            const MoveRecord& next = records[i + 1];
            if (next.IsColourChange() || next.IsEnd())
                continue;
        }
        blocks.back().insert(at);
    }
    return blocks;
}

// Gives each test its own folder and resets the global run settings on both sides, because loading
// and running write to them.
class RepeatStepTest : public ::testing::Test {
protected:
    void SetUp() override { ResetRunSettings(); }
    void TearDown() override {
        // Switches off write-failure injection, which is global, in case a test ended while it was
        // armed.
        InjectWriteFailureForTesting(-1);
        ResetRunSettings();
    }

    std::string Design() const { return m_dir.File("design.dat"); }

    // Loads the design as the window does (header into the settings,
    // statistics walk) and takes the arrangement from the run settings.
    RepeatInputs Load(const Bytes& design, int countX, int countY, int gapXIndex = 1,
                      int gapYIndex = 1) {
        // Overwrites the design file first, so any arrangement built there earlier is gone. Use
        // Reload to carry on with the file a run has just written.
        WriteWholeFile(Design(), design);
        return Reload(countX, countY, gapXIndex, gapYIndex);
    }

    RepeatInputs Reload(int countX, int countY, int gapXIndex = 1, int gapYIndex = 1) {
        DesignResult result;
        UniqueFd fd = OpenDesignPath(Design(), O_RDONLY, result);
        EXPECT_TRUE(result.ok) << result.Describe();
        DesignHeader header;
        EXPECT_TRUE(ReadDesignHeader(fd.Get(), header).ok);
        ApplyDesignHeader(header);
        DeriveWorkAreaYLimit(YLimitContext::DesignLoad);
        EXPECT_TRUE(WalkDesignStatistics(fd.Get(), m_stats).ok);
        ApplyDesignStatistics(m_stats);
        // The counts and gap indices are set last, after the header and the statistics have been
        // applied, so nothing done by the load can replace the values the test asked for.
        g_repeatCountX = countX;
        g_repeatCountY = countY;
        g_repeatIntervalXIndex = gapXIndex;
        g_repeatIntervalYIndex = gapYIndex;
        return RepeatInputsFromRunSettings(m_stats.colourBlocks, header.recordCount);
    }

    RepeatResult Run(const RepeatInputs& in) { return RunRepeatStep(Design(), in); }

    TempDir m_dir;
    // Statistics of the latest Load or Reload. A test that compares before and after must copy
    // them before it reloads.
    DesignStatistics m_stats;
};

// Origin, then (300, 100) and (-100, 200): X 0 .. 300, Y 0 .. 300; ends at (200, 300).
Bytes SingleColourDesign(const DesignHeader& header = FreshDesignHeader(0)) {
    CompiledBuilder design(header);
    design.Origin().Move(300, 100).Move(-100, 200).End();
    return design.Data();
}

TEST_F(RepeatStepTest, TwoByOneAndOneByTwoOfASingleColourDesign) {
    const Bytes single = SingleColourDesign();
    const std::vector<StoredRecord> records = StoredList(FirstList(single));
    const StoredRecord r0 = records[0], r1 = records[1], r2 = records[2];
    // The stored sums of r0..r2 are (-200, -300): back to the copy's start
    // and on by extent + gap.
    struct Case {
        int countX, countY;
        StoredRecord move;
    };
    const Case cases[] = {
        {2, 1, {-200 + 300 + 1000, -300, 0}},   // next copy 13 mm along +X
        {1, 2, {-200, -300 - (300 + 1000), 0}}, // next row 13 mm along -Y
    };
    for (const Case& c : cases) {
        // The previous case's build left g_repeatApplied at 1, so each case starts again from
        // reset settings.
        ResetRunSettings();
        RepeatInputs in = Load(single, c.countX, c.countY);
        EXPECT_EQ(in.intervalX, 1000);
        // The width is kept as minimum minus maximum and is therefore negative, while the height
        // is positive. Code that computes the distance between copies has to negate the width.
        EXPECT_EQ(in.designWidth, -300);
        EXPECT_EQ(in.designHeight, 300);
        // Changed only in the inputs, not in the globals, so the header check below shows that the
        // written settings come from the inputs.
        in.settings.unitSize = {3, 3, 3, 3, 3, 3, 3, 3, 3, 4};
        in.settings.tSensor = 0;
        in.recordCount = 0x1234; // carried as given

        const RepeatResult result = Run(in);
        ASSERT_TRUE(result.result.ok) << result.Describe();
        EXPECT_EQ(result.action, RepeatAction::Build);
        EXPECT_EQ(g_repeatApplied, 1);
        EXPECT_EQ(ListFolder(m_dir.Path()), std::vector<std::string>{"design.dat"});

        const Bytes arranged = ReadWholeFile(Design());
        std::size_t offset = MOVE_LIST_OFFSET;
        // The second copy has no r0: the connecting move takes the place of its origin record and
        // lands on the copy's first point. For 2 x 1 that move is (1100, -300), for 1 x 2 it is
        // (-200, -1600).
        const std::vector<StoredRecord> expected = {r0, r1, r2, c.move, r1, r2, {0, 0, REC_END}};
        EXPECT_EQ(StoredList(ListAt(arranged, offset)), expected) << c.countX << "x" << c.countY;
        // Behind the arranged list come 100 zero bytes and then the single design's list,
        // unchanged. The list must survive there because a later 1 x 1 run rebuilds the single
        // design from it.
        EXPECT_EQ(Bytes(arranged.begin() + offset, arranged.begin() + offset + 100), Bytes(100, 0));
        EXPECT_EQ(Bytes(arranged.begin() + offset + 100, arranged.end()),
                  Bytes(single.begin() + MOVE_LIST_OFFSET, single.end()));

        DesignHeader written = in.settings;
        written.repeatApplied = 1;
        written.recordCount = 0x1234;
        // Everything before the move list is expected to be zero except the encoded header slots.
        Bytes expectedHead(MOVE_LIST_OFFSET, 0);
        const auto slots = EncodeDesignHeader(written);
        std::copy(slots.begin(), slots.end(), expectedHead.begin() + HEADER_OFFSET);
        EXPECT_EQ(Bytes(arranged.begin(), arranged.begin() + MOVE_LIST_OFFSET), expectedHead);
    }
}

TEST_F(RepeatStepTest, InputsComeFromTheRunSettingsWithTheGapsDerived) {
    Load(SingleColourDesign(), 3, 2);
    // The gap fields follow from the indices only when the inputs are taken: index 5 gives 5000
    // and index 0 gives 500. The call also writes the result back to g_repeatIntervalX.
    g_repeatIntervalXIndex = 5;
    g_repeatIntervalYIndex = 0;
    g_unitSize[9] = 0;
    g_offsetOn = 1;
    const RepeatInputs in = RepeatInputsFromRunSettings(4, 77);
    EXPECT_EQ(g_repeatIntervalX, 5000);
    EXPECT_EQ(in.intervalX, 5000);
    EXPECT_EQ(in.intervalY, 500);
    EXPECT_EQ(in.countX, 3);
    EXPECT_EQ(in.countY, 2);
    EXPECT_EQ(in.colourBlocks, 4);
    EXPECT_EQ(in.recordCount, 77);
    EXPECT_EQ(in.settings.unitSize[9], 0);
    EXPECT_EQ(in.settings.offsetOn, 1);
}

// Three colour blocks; both colour changes carry movement.
Bytes ThreeColourDesign(const DesignHeader& header = FreshDesignHeader(0)) {
    // Eleven records. The first block drops at (0, 0), (200, 0), (200, 150) and (120, 190); the
    // change then goes to (170, 160) without a drop, and the second block's first sequin lands at
    // (270, 260). The end record moves as well, but drops nothing.
    CompiledBuilder design(header);
    design.Origin().Move(200, 0).Move(0, 150).Move(-80, 40);
    design.ColorChange(50, -30).Move(100, 100).Move(-40, 20);
    design.ColorChange(-60, 10).Move(30, 30).Move(10, -200).End(5, 5);
    return design.Data();
}

// Two colour blocks; the change carries movement.
Bytes TwoColourDesign() {
    CompiledBuilder design;
    design.Origin().Move(120, 40).Move(-30, 90).ColorChange(70, -20).Move(-50, 60).Move(10, 10);
    design.End();
    return design.Data();
}

// 20,000 records (240 KB, several read windows) in three blocks of
// different lengths; the changes carry movement.
Bytes LargeDesign() {
    CompiledBuilder design;
    design.Origin();
    const int lengths[] = {9000, 700, 10300};
    for (int block = 0; block < 3; ++block) {
        if (block)
            design.ColorChange(block * 7, -block * 3);
        // Zigzag rows of 100 records: x runs 900 one way and then 900 back, and the last record of
        // each row also steps 6 in y. The extent stays small however many records there are.
        for (int i = 0; i < lengths[block]; ++i)
            design.Move(i % 200 < 100 ? 9 : -9, i % 200 == 99 || i % 200 == 199 ? 6 : 0);
    }
    design.End();
    return design.Data();
}

TEST_F(RepeatStepTest, EveryCopyLandsWhereTheSingleDesignDoesShiftedByItsOffset) {
    struct Case {
        const char* name;
        Bytes design;
        int countX, countY;
    };
    const Case cases[] = {{"two colours 2x2", TwoColourDesign(), 2, 2},
                          {"two colours 3x1", TwoColourDesign(), 3, 1},
                          {"three colours 2x2", ThreeColourDesign(), 2, 2},
                          {"three colours 3x1", ThreeColourDesign(), 3, 1},
                          {"three colours 2x3", ThreeColourDesign(), 2, 3},
                          {"large 2x2", LargeDesign(), 2, 2}};
    for (const Case& c : cases) {
        ResetRunSettings();
        const RepeatInputs in = Load(c.design, c.countX, c.countY, 0, 3); // 5 mm and 20 mm gaps
        const std::vector<MoveRecord> single = FirstList(c.design);
        ASSERT_TRUE(Run(in).result.ok) << c.name;

        // One multiset per colour block, filled from all copies. The order of copies within a
        // block is free, but a missing, extra or doubled sequin, or one in the wrong block, still
        // shows.
        BlockSequins expected(in.colourBlocks);
        const std::int64_t pitchX = -in.designWidth + 500, pitchY = in.designHeight + 2000;
        for (int row = 0; row < c.countY; ++row)
            for (int column = 0; column < c.countX; ++column) {
                // Columns go towards +X and rows towards -Y from the first copy, which stays at
                // the design's own position.
                const BlockSequins copy = SingleSequins(single, {column * pitchX, -row * pitchY});
                for (std::size_t b = 0; b < copy.size(); ++b)
                    expected[b].insert(copy[b].begin(), copy[b].end());
            }
        EXPECT_EQ(ArrangedSequins(FirstList(ReadWholeFile(Design()))), expected) << c.name;
    }
}

TEST_F(RepeatStepTest, TheBlockChangeCarriesTheChangeAndTheFirstRecordOfTheNextBlock) {
    // 2 x 1: the second block starts in the second copy, 100 + 10 mm to the right.
    const Bytes design = TwoColourDesign();
    const std::vector<MoveRecord> single = FirstList(design);
    ASSERT_TRUE(Run(Load(design, 2, 1)).result.ok);
    const std::vector<MoveRecord> arranged = FirstList(ReadWholeFile(Design()));
    auto change = std::find_if(arranged.begin(), arranged.end(),
                               [](const MoveRecord& r) { return r.IsColourChange(); });
    // Stops the test here if no change was found, since the next check dereferences the iterator.
    ASSERT_NE(change, arranged.end());
    // Change (70, -20) and first record (-50, 60) of the design: (20, 40).
    EXPECT_EQ(Stored(*change), (StoredRecord{20, 40, REC_COLOR_CHANGE}));
    // The design's own records hold x with the sign turned: 70 - 50 = 20 comes out only after
    // negating both fields. The joined record above holds 20 directly, so raw x values of the two
    // kinds must not be mixed.
    EXPECT_EQ(-single[3].x - single[4].x, 20);
}

TEST_F(RepeatStepTest, EmptyColourBlocksAndAChangeBeforeTheEndKeepTheirChanges) {
    CompiledBuilder builder;
    builder.Origin().Move(100, 0).ColorChange().ColorChange().Move(0, 100).Move(50, 0);
    builder.ColorChange().End();
    const Bytes design = builder.Data();
    const std::vector<MoveRecord> single = FirstList(design);
    const RepeatInputs in = Load(design, 2, 1); // 150 wide: the second copy at +1150
    ASSERT_EQ(in.colourBlocks, 4);
    ASSERT_TRUE(Run(in).result.ok);
    const StoredRecord r0 = Stored(single[0]), r1 = Stored(single[1]), m = Stored(single[5]);
    // The first block ends in the second copy, so the third block starts there and then goes back,
    // which saves a long move at the change. The step to the second copy is -100 + 150 + 1000 =
    // 1050. The way back runs from x 1300 to x 100, hence -1200.
    const std::vector<StoredRecord> expected = {
        r0,
        r1,
        {1050, 0, 0}, // first block in both copies
        r1,
        {0, 0, REC_COLOR_CHANGE},   // the empty block
        {0, 100, REC_COLOR_CHANGE}, // third block, second copy
        m,
        {-1200, 0, 0}, // back to the first copy
        m,
        {0, 0, REC_COLOR_CHANGE}, // the change before the end
        {0, 0, REC_END}};
    EXPECT_EQ(StoredList(FirstList(ReadWholeFile(Design()))), expected);
}

TEST_F(RepeatStepTest, ARealDesignKeepsItsChangesAndSequins) {
    const std::string path = m_dir.File("cake.dst");
    WriteWholeFile(path, ReadWholeFile(std::string(SAMPLES_DIR) + "/Cake_3.dst"));
    // Compiles the copy in the temporary folder, since this call replaces the file it is given.
    // The sample itself is only read.
    ASSERT_TRUE(CompileDesignInPlace(path).result.ok);
    const Bytes design = ReadWholeFile(path);
    const RepeatInputs in = Load(design, 2, 2);
    const DesignStatistics single = m_stats;
    ASSERT_TRUE(Run(in).result.ok);

    BlockSequins expected(in.colourBlocks);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            const BlockSequins copy =
                SingleSequins(FirstList(design),
                              {column * (-in.designWidth + 1000), -row * (in.designHeight + 1000)});
            for (std::size_t b = 0; b < copy.size(); ++b)
                expected[b].insert(copy[b].begin(), copy[b].end());
        }
    EXPECT_EQ(ArrangedSequins(FirstList(ReadWholeFile(Design()))), expected);
    // Only measures the arranged file again; the 1 x 1 arrangement is never run. Copies must not
    // multiply the colour blocks.
    Reload(1, 1);
    EXPECT_EQ(m_stats.colourBlocks, single.colourBlocks);
}

TEST_F(RepeatStepTest, AnArrangedDesignCountsEveryCopy) {
    // Unit 1: origin and two drops; a change without movement; unit 2: two drops.
    CompiledBuilder builder;
    builder.Origin().Move(300, 0).Move(0, 200).ColorChange().Move(-100, 50).Move(0, 50).End();
    const Bytes design = builder.Data();
    const RepeatInputs in = Load(design, 2, 2);
    const DesignStatistics single = m_stats;
    ASSERT_TRUE(Run(in).result.ok);
    Reload(1, 1);
    EXPECT_EQ(m_stats.moves, 4 * single.moves);
    // Each copy's records, plus the change and the end record; the change
    // carries the second block's first drop and counts for the unit it ends.
    EXPECT_EQ(m_stats.unitCounts[0], 4 * 3 + 1);
    EXPECT_EQ(m_stats.unitCounts[1], 4 * 2 - 1 + 1);
    EXPECT_EQ(m_stats.colourBlocks, 2);
    EXPECT_EQ(g_designWidth, 2 * -300 - 1000);
    EXPECT_EQ(g_designHeight, 2 * 300 + 1000);
    // Integer division drops the rest: 13 * 27 = 351 gives 3.
    EXPECT_EQ(g_tapeLength[0], 13 * 27 / 100); // 2 mm sequins, whole centimetres
    EXPECT_EQ(g_repeatApplied, 1);
}

TEST_F(RepeatStepTest, OneByOneRestoresTheSingleDesignExceptItsSettings) {
    DesignHeader before = FreshDesignHeader(0);
    before.unitSize[0] = 4;
    const Bytes original = ThreeColourDesign(before);
    ASSERT_TRUE(Run(Load(original, 3, 2, 2, 4)).result.ok);

    // Reads the arranged file back, so the repeat flag now comes from its header. With that flag
    // set, 1 x 1 means restore.
    RepeatInputs in = Reload(1, 1);
    ASSERT_EQ(in.repeatApplied, 1);
    g_unitSize[0] = 0; // settings changed while the arrangement was loaded
    g_colorStop = 0;
    in = RepeatInputsFromRunSettings(m_stats.colourBlocks, in.recordCount);
    const RepeatResult result = Run(in);
    ASSERT_TRUE(result.result.ok) << result.Describe();
    EXPECT_EQ(result.action, RepeatAction::Restore);
    EXPECT_EQ(g_repeatApplied, 0);
    EXPECT_EQ(ListFolder(m_dir.Path()), std::vector<std::string>{"design.dat"});

    DesignHeader after = before;
    after.unitSize[0] = 0;
    after.colorStop = 0;
    // The restored file must equal a design built directly with the new settings: the records come
    // from the stored list, the header from the current inputs.
    EXPECT_EQ(ReadWholeFile(Design()), ThreeColourDesign(after));

    // A new arrangement can be built on the restored design.
    EXPECT_EQ(Run(Reload(2, 1)).action, RepeatAction::Build);
}

TEST_F(RepeatStepTest, OtherArrangementsLeaveTheFileAlone) {
    ASSERT_TRUE(Run(Load(ThreeColourDesign(), 2, 2)).result.ok);
    const Bytes arranged = ReadWholeFile(Design());
    struct Case {
        const char* name;
        Bytes design;
        int countX, countY;
    };
    const Case cases[] = {{"3 x 2 on an arranged design", arranged, 3, 2},
                          {"2 x 1 on an arranged design", arranged, 2, 1},
                          {"1 x 1 on a single design", ThreeColourDesign(), 1, 1}};
    for (const Case& c : cases) {
        const RepeatInputs in = Load(c.design, c.countX, c.countY);
        // Kept from before the run because the right value differs by case: 1 for the arranged
        // designs, 0 for the single one.
        const std::int32_t applied = g_repeatApplied;
        const RepeatResult result = Run(in);
        EXPECT_TRUE(result.result.ok) << c.name;
        EXPECT_EQ(result.action, RepeatAction::Unchanged) << c.name;
        EXPECT_EQ(ReadWholeFile(Design()), c.design) << c.name;
        EXPECT_EQ(g_repeatApplied, applied) << c.name;
    }
}

TEST_F(RepeatStepTest, AFailedWriteLeavesTheDesignByteForByte) {
    ASSERT_TRUE(Run(Load(ThreeColourDesign(), 2, 2)).result.ok);
    const Bytes arranged = ReadWholeFile(Design());
    struct Case {
        const char* name;
        Bytes design;
        int countX, countY;
    };
    const Case cases[] = {{"build", ThreeColourDesign(), 3, 3}, {"restore", arranged, 1, 1}};
    for (const Case& c : cases) {
        // Each budget is below the 512 + 11 * 12 = 644 bytes of a restored file, so both cases run
        // out: at once, before the move list, after five records and after ten, one short of the
        // end.
        for (std::int64_t budget :
             {0, 300, 512 + 5 * 12, 512 + 10 * 12}) { // the restore writes 644
            const RepeatInputs in = Load(c.design, c.countX, c.countY);
            const std::int32_t applied = g_repeatApplied;
            // Armed only around the run, so that the writes done by Load and the checks afterwards
            // do not use up the budget.
            InjectWriteFailureForTesting(budget);
            const RepeatResult result = Run(in);
            InjectWriteFailureForTesting(-1);
            EXPECT_FALSE(result.result.ok) << c.name << " " << budget;
            // A failed write names the working file, whereas refused input names the design. The
            // folder check below shows that the working file is removed again.
            EXPECT_EQ(result.file, m_dir.File(REPEAT_WORKING_FILE)) << c.name;
            EXPECT_NE(result.Describe().find("cannot write the working file"), std::string::npos)
                << result.Describe();
            EXPECT_EQ(ReadWholeFile(Design()), c.design) << c.name << " " << budget;
            EXPECT_EQ(ListFolder(m_dir.Path()), std::vector<std::string>{"design.dat"});
            EXPECT_EQ(g_repeatApplied, applied);
        }
    }
}

TEST_F(RepeatStepTest, RefusedInputIsLeftAsItWas) {
    CompiledBuilder noEnd;
    noEnd.Origin().Move(10, 10).Move(5, 5);
    CompiledBuilder changeFirst;
    changeFirst.ColorChange(10, 0).Move(10, 10).End();
    DesignHeader claimsArranged = FreshDesignHeader(0);
    claimsArranged.repeatApplied = 1; // but nothing behind its end record
    // 600 mm tall: a second row needs a move of 1210 mm (Free Size allows it).
    CompiledBuilder tall;
    // The second row needs 600 mm back, 600 mm for the height and the 10 mm gap. That is 121000 in
    // hundredths of a millimetre, far above the limit of 65535.
    tall.Origin().Move(0, 30000).Move(0, 30000).End();
    DstBuilder stitch;
    stitch.SequinModeToggle().SequinDrop(1, 1).End();

    struct Case {
        const char* name;
        Bytes design;
        int countX, countY;
        const char* message;
        int colourBlocks = 0; // 0: as measured
    };
    const Case cases[] = {
        {"stitch file", stitch.Data(), 2, 1, "not a compiled design"},
        {"no end record", noEnd.Data(), 2, 1, "without an end record"},
        {"first record a change", changeFirst.Data(), 2, 1, "first record is a colour change"},
        {"nothing behind the arrangement", ThreeColourDesign(claimsArranged), 1, 1,
         "single design behind the arrangement is missing"},
        {"move too long", tall.Data(), 1, 2, "more than the 655.35 mm"},
        {"count 9", ThreeColourDesign(), 9, 1, "1 to 8 copies"},
        {"count 0", ThreeColourDesign(), 1, 0, "1 to 8 copies"},
        {"colour blocks measured wrong", ThreeColourDesign(), 2, 1, "has 3 colour blocks", 2},
    };
    for (const Case& c : cases) {
        WriteWholeFile(Design(), c.design);
        // Filled by hand instead of through Load, which expects every step to succeed and would
        // fail the test on these files.
        RepeatInputs in;
        in.countX = c.countX;
        in.countY = c.countY;
        in.settings = FreshDesignHeader(0);
        // The flag has to be set for this case: with 0, a 1 x 1 run would decide to leave the file
        // alone and never look behind the end record.
        in.repeatApplied = std::string(c.name) == "nothing behind the arrangement";
        DesignStatistics stats;
        DesignResult opened;
        UniqueFd fd = OpenDesignPath(Design(), O_RDONLY, opened);
        // If the walk fails, the measures keep their defaults and the run itself has to find the
        // fault in the file.
        if (WalkDesignStatistics(fd.Get(), stats).ok) {
            in.designWidth = stats.minX - stats.maxX;
            in.designHeight = stats.maxY - stats.minY;
            in.colourBlocks = stats.colourBlocks;
        }
        if (c.colourBlocks)
            in.colourBlocks = c.colourBlocks;
        g_repeatApplied = in.repeatApplied;

        const RepeatResult result = Run(in);
        EXPECT_FALSE(result.result.ok) << c.name;
        EXPECT_NE(result.Describe().find(c.message), std::string::npos)
            << c.name << ": " << result.Describe();
        EXPECT_EQ(result.file, Design()) << c.name;
        EXPECT_EQ(ReadWholeFile(Design()), c.design) << c.name;
        EXPECT_EQ(ListFolder(m_dir.Path()), std::vector<std::string>{"design.dat"}) << c.name;
        EXPECT_EQ(g_repeatApplied, in.repeatApplied) << c.name;
    }
}

TEST_F(RepeatStepTest, AHeaderThatDisagreesWithTheLoadIsRefused) {
    // The window's repeat flag says single, the file holds an arrangement.
    ASSERT_TRUE(Run(Load(ThreeColourDesign(), 2, 1)).result.ok);
    const Bytes arranged = ReadWholeFile(Design());
    RepeatInputs in = Reload(2, 2);
    // With the flag at 0 the 2 x 2 inputs ask for a build, but the file's header says it is
    // already arranged. Building anyway would repeat the repeats and store the arrangement as if
    // it were the single design.
    in.repeatApplied = 0;
    const RepeatResult result = Run(in);
    EXPECT_FALSE(result.result.ok);
    EXPECT_NE(result.Describe().find("already holds a repeat arrangement"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(Design()), arranged);
}

TEST(RepeatDecision, BuildRestoreOrLeave) {
    struct Case {
        int countX, countY, applied;
        RepeatAction action;
    };
    // The decision needs only the counts and the flag. Any count above 1 builds on a single
    // design, and 1 x 1 restores an arranged one. An arranged design asked for another arrangement
    // stays as it is, so it has to be restored before it can be arranged anew.
    const Case cases[] = {{2, 1, 0, RepeatAction::Build},     {1, 8, 0, RepeatAction::Build},
                          {1, 1, 1, RepeatAction::Restore},   {1, 1, 0, RepeatAction::Unchanged},
                          {3, 2, 1, RepeatAction::Unchanged}, {8, 8, 1, RepeatAction::Unchanged}};
    for (const Case& c : cases) {
        RepeatInputs in;
        in.countX = c.countX;
        in.countY = c.countY;
        in.repeatApplied = c.applied;
        EXPECT_EQ(DecideRepeat(in), c.action) << c.countX << "x" << c.countY << " " << c.applied;
    }
}

} // namespace
