// A run long enough to cross many read blocks of the design and many turns
// of the sender's packet ring, planned as it goes: every byte against a
// small model of the run pass written from its rules, through the tool's
// `packets` and through the run's own feed and sender on a pseudo-terminal
// whose far end the test plays.
#include "CliRunner.h"
#include "LinkTestSupport.h"
#include "StitchBuilders.h"

#include "control/RunFeed.h"
#include "link/MachineProtocol.h"
#include "link/MovePacket.h"
#include "link/RunSender.h"
#include "run/ResumedTransfer.h"
#include "run/RunPlan.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace std::chrono_literals;
using linktest::PtyPair;
using linktest::WaitUntil;

namespace {

struct Record {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::uint8_t flag = 0;
    bool Stop() const { return (flag & (REC_COLOR_CHANGE | REC_END)) != 0; }
};

// The origin, 30,000 records and the end: at 12 bytes a record the list
// crosses the 64 KiB read block five times, each time inside a record, and
// the packets turn an 8192-packet ring three times. Stops, folded colour
// changes and moves on both sides of each look-ahead threshold come so
// often that a look-ahead cut short at a boundary changes the bytes.
std::vector<Record> LongDesign() {
    std::vector<Record> records{{0, 0, 0}};
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    const std::int32_t lengths[] = {549, 551, 649, 651, 799, 801, 1100, 1101, 1500};
    for (int i = 0; i < 30000; ++i) {
        const std::uint32_t kind = next() % 100;
        const std::int32_t sign = next() % 2 ? 1 : -1;
        if (kind < 10) {
            records.push_back({0, 0, REC_COLOR_CHANGE});
        } else if (kind < 18) {
            records.push_back({sign * 120, 40, REC_COLOR_CHANGE});
        } else if (kind < 45) {
            const std::int32_t length = lengths[next() % 9];
            records.push_back(next() % 2 ? Record{sign * length, 30, 0}
                                         : Record{25, sign * length, 0});
        } else {
            records.push_back({sign * static_cast<std::int32_t>(next() % 300),
                               static_cast<std::int32_t>(next() % 300) - 150, 0});
        }
    }
    records.push_back({0, 0, REC_END});
    return records;
}

Bytes CompiledFrom(const std::vector<Record>& records) {
    CompiledBuilder design;
    design.Origin();
    for (std::size_t i = 1; i < records.size(); ++i)
        design.Move(records[i].dx, records[i].dy, records[i].flag);
    return design.Data();
}

struct ModelPacket {
    MovePacket bytes{};
    int type = MOVE_PLAIN;
    std::int32_t speed = 0;
};

// The run pass as its rules say, over the whole list in memory: the first
// record only places, a colour change without movement passes its flag on,
// and an ordinary record's speed follows the slow-down and ramp-up counts
// that the look-ahead on the (up to five) records after it sets. Only the
// packet's own encoding is the link's.
std::vector<ModelPacket> ModelRun(const std::vector<Record>& records) {
    constexpr std::int32_t TOP = 76, SLOW = 52;
    std::vector<ModelPacket> packets;
    std::int32_t speed = 0, slowDown = 0, rampUp = 0;
    bool pending = false;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const Record& r = records[i];
        const bool end = (r.flag & REC_END) != 0;
        const bool change = (r.flag & REC_COLOR_CHANGE) != 0 || pending;
        pending = false;
        if (change && !end && r.dx == 0 && r.dy == 0) {
            pending = true;
            continue;
        }
        if (!change && !end) {
            if (slowDown > 0) {
                --slowDown;
                if (speed > SLOW)
                    speed = std::max(speed - 7, 45);
                if (slowDown == 0)
                    rampUp = 6;
            } else if (rampUp > 0) {
                --rampUp;
                if (speed < TOP) {
                    speed += 5;
                    rampUp = 0;
                } else {
                    speed = TOP;
                }
            } else {
                speed = TOP;
            }
            const std::int32_t stopCounts[4] = {2, 3, 4, 6};
            bool found = false;
            for (std::size_t k = 1; k <= 4 && !found && i + k < records.size(); ++k)
                if (records[i + k].Stop()) {
                    slowDown = stopCounts[k - 1];
                    found = true;
                }
            if (!found && i + 5 < records.size() && !records[i + 5].Stop()) {
                const std::int32_t m =
                    std::max(std::abs(records[i + 5].dx), std::abs(records[i + 5].dy));
                if (m > 800)
                    slowDown = 6;
                else if (m > 650)
                    slowDown = 4;
                else if (m > 550)
                    slowDown = 3;
            }
        }
        const int type = end ? MOVE_END : change ? MOVE_COLOR_CHANGE : MOVE_PLAIN;
        const bool longMove =
            type == MOVE_PLAIN && (std::abs(r.dx) > 1100 || std::abs(r.dy) > 1100);
        const std::optional<MovePacket> built = BuildMovePacket(r.dx, r.dy, type, speed, longMove);
        EXPECT_TRUE(built.has_value());
        packets.push_back({built.value_or(MovePacket{}), type, speed});
    }
    return packets;
}

// The packets of the transfer that resumes the model's run after sequin N:
// a colour change without movement, at packet N + 1's speed, for each colour
// change among packets 1..N, then packets N + 1 to the end.
Bytes ModelResumed(const std::vector<ModelPacket>& run, std::size_t after) {
    Bytes bytes;
    const MovePacket change = *BuildMovePacket(0, 0, MOVE_COLOR_CHANGE, run[after].speed, false);
    for (std::size_t k = 0; k < after; ++k)
        if (run[k].type == MOVE_COLOR_CHANGE)
            bytes.insert(bytes.end(), change.begin(), change.end());
    for (std::size_t k = after; k < run.size(); ++k)
        bytes.insert(bytes.end(), run[k].bytes.begin(), run[k].bytes.end());
    return bytes;
}

std::size_t ChangesAmong(const std::vector<ModelPacket>& run, std::size_t after) {
    std::size_t changes = 0;
    for (std::size_t k = 0; k < after; ++k)
        changes += run[k].type == MOVE_COLOR_CHANGE ? 1 : 0;
    return changes;
}

class StreamedRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_records = LongDesign();
        m_model = ModelRun(m_records);
        WriteWholeFile(m_dir.File("long.dat"), CompiledFrom(m_records));
        ASSERT_GT(m_model.size(), 3u * RUN_PACKET_MARGIN);
    }

    TempDir m_dir;
    std::vector<Record> m_records;
    std::vector<ModelPacket> m_model;
};

TEST_F(StreamedRunTest, PacketsAndEveryResumePointMatchTheModel) {
    const std::size_t m = m_model.size() - 1;
    for (const std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{5461},
                                    std::size_t{8192}, std::size_t{19999}, m - 1, m}) {
        SCOPED_TRACE(after);
        const CliRun run =
            RunCli("packets --from " + std::to_string(after) + " " + Quote(m_dir.File("long.dat")));
        ASSERT_EQ(run.status, 0) << run.err;
        const Bytes expected = ModelResumed(m_model, after);
        ASSERT_EQ(run.outBytes.size(), 19 + expected.size() + 1);
        const std::size_t count = m_model.size() - after + ChangesAmong(m_model, after);
        EXPECT_EQ(run.outBytes[15] | run.outBytes[16] << 8, static_cast<int>(count));
        const Bytes packets(run.outBytes.begin() + 19, run.outBytes.end() - 1);
        for (std::size_t i = 0; i < expected.size(); i += 7)
            ASSERT_TRUE(
                std::equal(expected.begin() + i, expected.begin() + i + 7, packets.begin() + i))
                << "packet " << i / 7 + 1 << " of the transfer";
        EXPECT_EQ(run.outBytes.back(), CMD_WORK_END);
    }
}

// The feed plans seven packets ahead and is filled again only once the
// machine has asked for the eighth, so every eighth ready byte finds none
// prepared: the sender must then answer it the moment the
// next packet is, losing nothing.
class FeedOnTheLineTest : public StreamedRunTest {
protected:
    void SetUp() override {
        StreamedRunTest::SetUp();
        ASSERT_FALSE(m_pty.slavePath.empty());
        ASSERT_TRUE(m_port.Open(m_pty.slavePath, linktest::MACHINE_LINE)) << m_port.LastError();
        m_fd = ::open(m_dir.File("long.dat").c_str(), O_RDONLY);
        ASSERT_GE(m_fd, 0);
    }
    void TearDown() override {
        m_port.Close();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Bytes MachineReads(std::size_t count) { return linktest::ReadAtFarEnd(m_pty, count); }

    PtyPair m_pty;
    CommPort m_port;
    CMachinePort m_machine{m_port};
    int m_fd = -1;
};

TEST_F(FeedOnTheLineTest, EveryByteGoesOutWhenThePlannerRunsDry) {
    constexpr std::size_t MARGIN = 7;
    for (const std::int32_t after : {0, 20011}) {
        SCOPED_TRACE(after);
        ResumedTransfer outline;
        RunPlanner counting(m_fd, true, RunSpeed{});
        ASSERT_TRUE(OutlineResumedTransfer(counting, after, outline));
        const Bytes expected = ModelResumed(m_model, static_cast<std::size_t>(after));
        ASSERT_EQ(static_cast<std::size_t>(outline.PacketCount()) * 7, expected.size());

        RunFeed feed(m_fd, RunSpeed{}, outline, MARGIN);
        RunSender sender(m_machine, outline.PacketCount(), MARGIN);
        ASSERT_TRUE(feed.Fill(sender, 0));
        ASSERT_TRUE(sender.Start());
        Bytes received;
        for (std::int32_t i = 0; i < outline.PacketCount(); ++i) {
            // Back to waiting for the machine after the last packet, so
            // that leaving that state below is this ready byte's doing.
            ASSERT_TRUE(WaitUntil([&] { return sender.WaitingForMachine(); }));
            const bool dry = feed.Planned() == sender.Sent();
            const std::uint8_t ready = RPL_NEXT_MOVE;
            ASSERT_TRUE(m_pty.writeAll(&ready, 1));
            if (dry) {
                // Nothing prepared: the sender takes the byte and waits.
                ASSERT_TRUE(WaitUntil([&] { return !sender.WaitingForMachine(); }))
                    << "packet " << i + 1;
                ASSERT_EQ(sender.Sent(), i);
                ASSERT_TRUE(feed.Fill(sender, i));
            }
            const Bytes packet = MachineReads(7);
            ASSERT_EQ(packet.size(), 7u) << "packet " << i + 1;
            received.insert(received.end(), packet.begin(), packet.end());
            ASSERT_EQ(Bytes(expected.begin() + 7 * i, expected.begin() + 7 * i + 7), packet)
                << "packet " << i + 1;
            ASSERT_TRUE(WaitUntil([&] { return sender.Sent() == i + 1; }));
        }
        EXPECT_EQ(MachineReads(1), Bytes{CMD_WORK_END});
        ASSERT_TRUE(sender.Join(5000ms));
        EXPECT_EQ(sender.Result(), RunSender::Outcome::Finished);
        EXPECT_EQ(received, expected);
    }
}

// A design cut short on disk after the run was counted: the feed says so
// instead of handing the sender less than the settings block announced.
TEST_F(FeedOnTheLineTest, ADesignCutShortWhileSentIsAFault) {
    ResumedTransfer outline;
    RunPlanner counting(m_fd, true, RunSpeed{});
    ASSERT_TRUE(OutlineResumedTransfer(counting, 0, outline));
    ASSERT_EQ(::truncate(m_dir.File("long.dat").c_str(), 512 + 12 * 20000), 0);
    RunFeed feed(m_fd, RunSpeed{}, outline, RUN_PACKET_MARGIN);
    // Room for the whole run: only the feed's own margin holds it back.
    RunSender sender(m_machine, outline.PacketCount(),
                     static_cast<std::size_t>(outline.PacketCount()));
    bool ok = true;
    for (std::int64_t drawn = 0; ok && feed.Planned() < outline.PacketCount();
         drawn = feed.Planned())
        ok = feed.Fill(sender, drawn) && feed.Planned() > drawn;
    EXPECT_FALSE(ok);
    EXPECT_FALSE(feed.Error().ok);
    EXPECT_LT(feed.Planned(), outline.PacketCount());
}

} // namespace
