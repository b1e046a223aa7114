/*
 * Checks how the settings header of a compiled design is laid out, first as a bare byte array and
 * then inside files in a temporary folder. The array holds 19 slots of four bytes with the value
 * in the lowest byte, and the record count is split over the last two slots. In a file the array
 * starts at byte 256, so the value of slot n sits at 256 + 4 * n. Headers are compared by encoding
 * them again, which makes one array comparison cover the stored fields.
 */
#include "design/CompiledDesign.h"
#include "design/MoveListReader.h"
#include "StitchBuilders.h"

#include <fcntl.h>
#include <gtest/gtest.h>

namespace {

// Uses EXPECT_TRUE because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns a descriptor. A failed open is recorded, but the calling test carries on.
UniqueFd Open(const std::string& path, int flags = O_RDWR) {
    DesignResult result;
    UniqueFd fd = OpenDesignPath(path, flags, result);
    EXPECT_TRUE(result.ok) << result.Describe();
    return fd;
}

TEST(CompiledHeader, FreshHeaderGoldenBytes) {
    // 0x1234 has two different bytes, so the order shows: 0x34 must land in slot 17 and 0x12 in
    // slot 18, low byte first.
    const auto bytes = EncodeDesignHeader(FreshDesignHeader(0x1234));
    const std::uint8_t slots[HEADER_SLOT_COUNT] = {100, 1, 1, 2, 2, 3, 4, 1,    2,   3,
                                                   4,   2, 2, 1, 0, 1, 0, 0x34, 0x12};
    for (int slot = 0; slot < HEADER_SLOT_COUNT; ++slot) {
        EXPECT_EQ(bytes[4 * slot], slots[slot]) << "slot " << slot;
        for (int upper = 1; upper < 4; ++upper)
            EXPECT_EQ(bytes[4 * slot + upper], 0) << "slot " << slot;
    }
}

TEST(CompiledHeader, EachFieldGoesToItsOwnSlot) {
    // One distinct value per field shows a swapped or shifted slot.
    DesignHeader header;
    header.marker = 100;
    // The values continue the run: unit sizes 10 to 19 fill slots 1 to 10, and the single settings
    // below, 20 to 25, fill slots 11 to 16.
    for (int i = 0; i < 10; ++i)
        header.unitSize[i] = static_cast<std::uint8_t>(10 + i);
    header.spareSetting = 20;
    header.workAreaYIndex = 21;
    header.colorStop = 22;
    header.offsetOn = 23;
    header.tSensor = 24;
    header.repeatApplied = 25;
    // 27 * 256 + 26 splits into 26 for slot 17 and 27 for slot 18, so the rule "9 + slot" in the
    // loop below holds for the count as well.
    header.recordCount = 27 * 256 + 26;
    const auto bytes = EncodeDesignHeader(header);
    EXPECT_EQ(bytes[0], 100);
    for (int slot = 1; slot < HEADER_SLOT_COUNT; ++slot)
        EXPECT_EQ(bytes[4 * slot], 9 + slot) << "slot " << slot;

    // Decoding must undo the encoding. As the fields hold distinct values, a decoder that reads
    // two slots in the wrong order gives different bytes here.
    const DesignHeader back = DecodeDesignHeader(bytes.data());
    EXPECT_EQ(EncodeDesignHeader(back), bytes);
}

TEST(CompiledHeader, UpperBytesOfSlotsAreIgnoredOnReading) {
    auto clean = EncodeDesignHeader(FreshDesignHeader(70000));
    auto dirty = clean;
    // The filler runs from 0xA1 to 0xB5, so no upper byte stays zero and a decoder that took in a
    // whole 32-bit slot would be caught.
    for (int slot = 0; slot < HEADER_SLOT_COUNT; ++slot)
        for (int upper = 1; upper < 4; ++upper)
            dirty[4 * slot + upper] = static_cast<std::uint8_t>(0xA0 + slot + upper);
    EXPECT_EQ(EncodeDesignHeader(DecodeDesignHeader(dirty.data())), clean);
    // 70000 AND 0xFFFF
    EXPECT_EQ(DecodeDesignHeader(dirty.data()).recordCount, 4464);
}

TEST(CompiledHeader, IsCompiledLooksAtTheLowByteOfSlotZero) {
    TempDir dir;
    struct Case {
        Bytes content;
        bool compiled;
    };
    // 300 bytes reach past slot 0 but not to the end of the 512-byte header, so recognising a
    // compiled design must not depend on a complete header.
    Bytes marked(300, 0);
    marked[256] = 100;
    Bytes markedDirty = marked;
    markedDirty[257] = 0xFF;
    Bytes other = marked;
    other[256] = 99;
    // The 257-byte case does have 100 at offset 256, yet it counts as not compiled because the
    // file ends inside slot 0. The empty file must give false as well, not an error.
    const Case cases[] = {{marked, true},
                          {markedDirty, true},
                          {other, false},
                          {Bytes(257, 100), false},
                          {Bytes(), false}};
    for (const Case& c : cases) {
        WriteWholeFile(dir.File("f"), c.content);
        UniqueFd fd = Open(dir.File("f"), O_RDONLY);
        EXPECT_EQ(IsCompiledDesign(fd.Get()), c.compiled) << "size " << c.content.size();
    }
}

TEST(CompiledHeader, FileShorterThanItsHeaderIsRefused) {
    TempDir dir;
    // At 400 bytes the slots themselves (256 to 331) are present, but the header area is not
    // complete. The refusal reports the file size as its offset, which is where the data ends.
    Bytes shortFile(400, 0);
    shortFile[256] = 100;
    WriteWholeFile(dir.File("short"), shortFile);
    UniqueFd fd = Open(dir.File("short"));
    DesignHeader header;
    const DesignResult result = ReadDesignHeader(fd.Get(), header);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("shorter than its 512-byte header"), std::string::npos);
    EXPECT_EQ(result.offset, 400);
}

TEST(CompiledHeader, RewritesTouchOnlyTheirSlots) {
    TempDir dir;
    const Bytes original = CompiledBuilder().Origin().Move(10, 20).End(0, 0).Data();
    // Settings and record count are set apart from the original's, so that a slot written beyond
    // the limit shows up. The 999 belongs to slots 17 and 18 and may reach the file only in the
    // last round.
    DesignHeader changed = FreshDesignHeader(999);
    changed.marker = 100;
    for (auto& size : changed.unitSize)
        size = 5;
    changed.spareSetting = 9;
    changed.workAreaYIndex = 5;
    changed.colorStop = 0;
    changed.offsetOn = 1;
    changed.tSensor = 0;
    changed.repeatApplied = 1;

    // Slots 0..15 after "Machine setting", 0..16 when the design is closed.
    EXPECT_EQ(REWRITE_LAST_SLOT_MACHINE_SETTING, 15);
    EXPECT_EQ(REWRITE_LAST_SLOT_CLOSE, 16);
    for (int lastSlot : {REWRITE_LAST_SLOT_MACHINE_SETTING, REWRITE_LAST_SLOT_CLOSE, 18}) {
        WriteWholeFile(dir.File("d"), original);
        {
            // The inner scope ends the descriptor's life before the file is read back by name.
            UniqueFd fd = Open(dir.File("d"));
            ASSERT_TRUE(RewriteSettingsSlots(fd.Get(), changed, lastSlot).ok);
        }
        const Bytes after = ReadWholeFile(dir.File("d"));
        ASSERT_EQ(after.size(), original.size());
        const auto changedSlots = EncodeDesignHeader(changed);
        for (std::size_t i = 0; i < after.size(); ++i) {
            // lastSlot is inclusive, hence the + 1: slot 15 covers bytes 256 to 319, slot 16 ends
            // at 323 and slot 18 at 331. Bytes on both sides of that range must equal the
            // original.
            const bool inRewrite = i >= 256 && i < 256 + 4 * static_cast<std::size_t>(lastSlot + 1);
            const std::uint8_t expected = inRewrite ? changedSlots[i - 256] : original[i];
            ASSERT_EQ(after[i], expected) << "byte " << i << " after rewrite to slot " << lastSlot;
        }
    }
}

TEST(CompiledHeader, WriteThenReadRoundTrip) {
    TempDir dir;
    WriteWholeFile(dir.File("d"), CompiledBuilder().Origin().End().Data());
    UniqueFd fd = Open(dir.File("d"));
    // 513 is 2 * 256 + 1, so both count slots hold a nonzero value and they differ. The zero unit
    // size checks that a zero survives the trip.
    DesignHeader header = FreshDesignHeader(513);
    header.unitSize[9] = 0;
    header.workAreaYIndex = 5;
    ASSERT_TRUE(WriteDesignHeader(fd.Get(), header).ok);
    DesignHeader back;
    // Reads through the descriptor just written, with no seek between, so the read must not depend
    // on where the write left off.
    ASSERT_TRUE(ReadDesignHeader(fd.Get(), back).ok);
    EXPECT_EQ(EncodeDesignHeader(back), EncodeDesignHeader(header));
    EXPECT_EQ(back.recordCount, 513);
}

} // namespace
