/*
 * Walks compiled move lists written to temporary files and checks what the reader gives back: the
 * records up to the first end record, the offset reached, and the error when a list stops without
 * one. A builder makes the bytes, a small holder puts them on disk and keeps them open, and a
 * reader runs over the descriptor. Offsets follow from a 512-byte header and 12-byte records, so
 * three records end at 512 + 36 = 548.
 */
#include "design/MoveListReader.h"
#include "StitchBuilders.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace {

// Keeps a folder and an open descriptor for one design. The folder is declared first and so
// destroyed last, after the descriptor. The object must outlive the readers that were given Fd().
class MoveListFile {
public:
    explicit MoveListFile(const Bytes& bytes) {
        WriteWholeFile(m_dir.File("d"), bytes);
        DesignResult result;
        m_fd = OpenDesignPath(m_dir.File("d"), O_RDONLY, result);
    }
    int Fd() const { return m_fd.Get(); }

private:
    TempDir m_dir;
    UniqueFd m_fd;
};

// Stops both after an end record and on a failure, so a caller must look at Error() to tell the
// two apart. The end record itself is in the result.
std::vector<MoveRecord> WalkAll(MoveListReader& reader) {
    std::vector<MoveRecord> records;
    MoveRecord record;
    while (reader.Next(record))
        records.push_back(record);
    return records;
}

TEST(MoveListWalk, StopsAtTheFirstEndRecord) {
    // The layout of a repeat arrangement: arranged list, 100-byte gap, single list.
    CompiledBuilder design;
    design.Stored(100, 0, 0).Stored(0, 0, REC_COLOR_CHANGE).Stored(0, 0, REC_END);
    Bytes bytes = design.Data();
    bytes.insert(bytes.end(), 100, 0);
    const Bytes single = CompiledBuilder().Origin().Move(5, 5).End().Data();
    // The second list is added without its own 512-byte header, as just its records belong after
    // the gap.
    bytes.insert(bytes.end(), single.begin() + 512, single.end());

    MoveListFile file(bytes);
    MoveListReader reader(file.Fd());
    const auto records = WalkAll(reader);
    ASSERT_TRUE(reader.Error().ok) << reader.Error().Describe();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(reader.Finished());
    EXPECT_EQ(reader.RecordsRead(), 3);
    EXPECT_EQ(reader.Offset(), 512 + 36);

    reader.Rewind();
    EXPECT_EQ(WalkAll(reader).size(), 3u);

    // The single-copy list is read from its own start.
    MoveListReader tail(file.Fd(), 512 + 36 + 100);
    EXPECT_EQ(WalkAll(tail).size(), 3u);
}

TEST(MoveListWalk, ListWithoutEndRecordIsReportedWhereItStops) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::int64_t records;
        std::int64_t offset;
    };
    Bytes cut = CompiledBuilder().Origin().Move(1, 1).Data();
    cut.insert(cut.end(), {1, 2, 3, 4, 5});
    // The offset counts whole records: in the cut case two records end at 512 + 24 = 536, and the
    // five stray bytes do not move it.
    const Case cases[] = {
        {"no records", CompiledBuilder().Data(), 0, 512},
        {"no end record", CompiledBuilder().Origin().Move(1, 1).ColorChange().Data(), 3, 548},
        {"cut record", cut, 2, 536},
    };
    for (const Case& c : cases) {
        MoveListFile file(c.bytes);
        MoveListReader reader(file.Fd());
        EXPECT_EQ(static_cast<std::int64_t>(WalkAll(reader).size()), c.records) << c.name;
        EXPECT_FALSE(reader.Error().ok) << c.name;
        EXPECT_NE(reader.Error().message.find("without an end record"), std::string::npos)
            << c.name;
        EXPECT_EQ(reader.Error().offset, c.offset) << c.name;
        MoveRecord record;
        EXPECT_FALSE(reader.Next(record)) << "a failed walk stays failed: " << c.name;

        // A failed check must leave the caller's count untouched, which the -1 shows.
        std::int64_t counted = -1;
        EXPECT_FALSE(CheckCompiledDesign(file.Fd(), &counted).ok) << c.name;
        EXPECT_EQ(counted, -1);
    }
}

TEST(MoveListWalk, CheckCountsTheRecordsOfASoundDesign) {
    MoveListFile file(CompiledBuilder().Origin().Move(1, 2).ColorChange().End().Data());
    std::int64_t records = 0;
    ASSERT_TRUE(CheckCompiledDesign(file.Fd(), &records).ok);
    EXPECT_EQ(records, 4);
}

TEST(MoveListLookAhead, ReadsUpToFiveFollowingRecordsAndKeepsThePosition) {
    CompiledBuilder design;
    design.Origin();
    for (int i = 1; i <= 8; ++i)
        design.Stored(i, -i, 0);
    design.Stored(9, 9, REC_END);
    MoveListFile file(design.Data());
    MoveListReader reader(file.Fd());
    MoveRecord current;
    ASSERT_TRUE(reader.Next(current));

    MoveRecord ahead[MAX_LOOK_AHEAD];
    ASSERT_EQ(reader.LookAhead(ahead, 5), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ahead[i].x, i + 1);
    EXPECT_EQ(reader.LookAhead(ahead, 9), 5) << "never more than five";
    EXPECT_EQ(reader.Offset(), 524);

    ASSERT_TRUE(reader.Next(current));
    EXPECT_EQ(current.x, 1) << "the walk goes on where it was";

    // Near the end: the end record is the last one looked at.
    for (int i = 2; i <= 6; ++i)
        ASSERT_TRUE(reader.Next(current));
    // The walk has reached 6, so 7, 8 and the end record are left: three are returned though five
    // were asked for.
    ASSERT_EQ(reader.LookAhead(ahead, 5), 3);
    EXPECT_TRUE(ahead[2].IsEnd());
    ASSERT_TRUE(reader.Next(current));
    ASSERT_TRUE(reader.Next(current));
    ASSERT_TRUE(reader.Next(current));
    EXPECT_TRUE(current.IsEnd());
    EXPECT_EQ(reader.LookAhead(ahead, 5), 0);
}

TEST(MoveListLookAhead, StopsAtTheEndOfAFileWithoutEndRecord) {
    MoveListFile file(CompiledBuilder().Origin().Move(1, 1).Move(2, 2).Data());
    MoveListReader reader(file.Fd());
    MoveRecord current;
    ASSERT_TRUE(reader.Next(current));
    MoveRecord ahead[MAX_LOOK_AHEAD];
    // Two moves are left after the origin. Running out while looking ahead is not an error, unlike
    // a walk that runs out.
    EXPECT_EQ(reader.LookAhead(ahead, 5), 2);
    EXPECT_TRUE(reader.Error().ok);
}

} // namespace
