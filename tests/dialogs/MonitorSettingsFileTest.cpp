/*
 * Checks the binary file that keeps the monitor type: 512 zero bytes, then the 32-bit value in
 * little-endian order eight times, 544 bytes in all. The tests compare or prepare raw bytes in a
 * scratch folder, so the writer and the reader are pinned apart from each other before one test
 * joins them. The reader is lenient: a missing or short file and values of 3 or more give type 0,
 * and only a path it cannot open is a failure.
 */
#include "dialogs/MonitorSettingsFile.h"
#include "scratch/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

class MonitorSettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an
        // empty path.
        ASSERT_TRUE(m_scratch.Ok()) << m_scratch.Error();
        m_dir = m_scratch.Path();
        m_path = m_dir / "monitor.dat";
    }

    std::vector<std::uint8_t> Bytes() const {
        std::ifstream in(m_path, std::ios::binary);
        // istreambuf_iterator hands over every byte, whitespace included. A file that cannot be
        // opened gives an empty vector.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void WriteBytes(const std::vector<std::uint8_t>& bytes) const {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    ScratchFolder m_scratch{"tessaro-monitor-test"};
    fs::path m_dir;
    fs::path m_path;
};

TEST_F(MonitorSettingsFileTest, WriteGivesZerosThenEightLittleEndianCopies) {
    ASSERT_TRUE(WriteMonitorSettingsFile(m_path, 1));
    std::vector<std::uint8_t> expected(512, 0);
    for (int copy = 0; copy < 8; ++copy) {
        expected.insert(expected.end(), {0x01, 0x00, 0x00, 0x00});
    }
    EXPECT_EQ(Bytes(), expected);

    // In two's complement -1 is 0xFF in all four bytes, so every byte of the eight copies can be
    // checked. The file exists already, and the size of 544 shows it was replaced, not appended
    // to.
    ASSERT_TRUE(WriteMonitorSettingsFile(m_path, -1));
    const std::vector<std::uint8_t> bytes = Bytes();
    ASSERT_EQ(bytes.size(), 544u);
    for (std::size_t i = 512; i < 544; ++i) {
        EXPECT_EQ(bytes[i], 0xFF) << "byte " << i;
    }
}

TEST_F(MonitorSettingsFileTest, WriteDiscardsLongerOldContents) {
    WriteBytes(std::vector<std::uint8_t>(2000, 0x7A));
    ASSERT_TRUE(WriteMonitorSettingsFile(m_path, 2));
    const std::vector<std::uint8_t> bytes = Bytes();
    ASSERT_EQ(bytes.size(), 544u);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[511], 0);
    // Byte 540 is the low byte of the last copy: 512 + 7 * 4 = 540.
    EXPECT_EQ(bytes[540], 2);
}

TEST_F(MonitorSettingsFileTest, WriteFailsWhenTheFileCannotBeCreated) {
    fs::create_directories(m_path); // a folder where the file should be
    EXPECT_FALSE(WriteMonitorSettingsFile(m_path, 1));
}

TEST_F(MonitorSettingsFileTest, ReadOfAMissingFileCreatesItEmptyAndGivesLaptop) {
    // Starts at a value the reader never returns, so the 0 below must have been written by the
    // call.
    std::int32_t type = 7;
    ASSERT_TRUE(ReadMonitorSettingsFile(m_path, type));
    EXPECT_EQ(type, 0);
    ASSERT_TRUE(fs::exists(m_path));
    EXPECT_EQ(fs::file_size(m_path), 0u);
}

TEST_F(MonitorSettingsFileTest, ReadCreatesAMissingFolder) {
    // Two folder levels are missing, so creating just the last one would not be enough.
    const fs::path nested = m_dir / "config" / "tessaro" / "monitor.dat";
    std::int32_t type = 7;
    ASSERT_TRUE(ReadMonitorSettingsFile(nested, type));
    EXPECT_EQ(type, 0);
    EXPECT_TRUE(fs::exists(nested));
}

TEST_F(MonitorSettingsFileTest, ReadKeepsValuesBelowThreeAndNeverTruncates) {
    struct Case {
        std::vector<std::uint8_t> tail; // bytes from offset 512 on
        std::int32_t expected;
    };
    // The limit is a signed comparison, hence the negative values stay. A tail shorter than four
    // bytes is filled up with zeros: {0x01, 0x01} reads as 1 + 256 = 257, which is not below 3 and
    // becomes 0.
    const Case cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, 0},
        {{0x01, 0x00, 0x00, 0x00}, 1},
        {{0x02, 0x00, 0x00, 0x00, 0x09, 0x09}, 2},
        {{0x03, 0x00, 0x00, 0x00}, 0},
        {{0x05, 0x00, 0x00, 0x00}, 0},
        {{0xFF, 0xFF, 0xFF, 0xFF}, -1},        // negative values are kept
        {{0x00, 0x00, 0x00, 0x80}, INT32_MIN}, // so is the most negative one
        {{0x02}, 2},                           // bytes missing at the end stay zero
        {{0x01, 0x01}, 0},                     // 257
        {{}, 0},                               // file ends before offset 512
    };
    for (const Case& c : cases) {
        // The filler is not zero, so a read that starts before offset 512 would give a large
        // number and fail the cases that expect 1, 2 or a negative value.
        std::vector<std::uint8_t> bytes(512, 0x55);
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        WriteBytes(bytes);
        std::int32_t type = 99;
        ASSERT_TRUE(ReadMonitorSettingsFile(m_path, type));
        EXPECT_EQ(type, c.expected) << "tail of " << c.tail.size() << " bytes";
        // Unlike the writer, the reader must leave an existing file at its length, even a short
        // one.
        EXPECT_EQ(fs::file_size(m_path), bytes.size());
    }
    // Ends long before offset 512. The 0x02 bytes would be a valid type if they were taken from
    // the wrong place.
    WriteBytes(std::vector<std::uint8_t>(100, 0x02));
    std::int32_t type = 99;
    ASSERT_TRUE(ReadMonitorSettingsFile(m_path, type));
    EXPECT_EQ(type, 0);
}

TEST_F(MonitorSettingsFileTest, WriteThenReadRoundTrips) {
    for (std::int32_t type : {0, 1, 2}) {
        ASSERT_TRUE(WriteMonitorSettingsFile(m_path, type));
        std::int32_t read = 99;
        ASSERT_TRUE(ReadMonitorSettingsFile(m_path, read));
        EXPECT_EQ(read, type);
    }
}

TEST_F(MonitorSettingsFileTest, ReadFailureGivesLaptop) {
    fs::create_directories(m_path);
    // 2 is a valid type, so the 0 afterwards shows that a failed read overwrites the caller's
    // value too.
    std::int32_t type = 2;
    EXPECT_FALSE(ReadMonitorSettingsFile(m_path, type));
    EXPECT_EQ(type, 0);
}

} // namespace
