// The resume point on disk: which design it belongs to, what survives a
// torn write, and how often the writer goes to the disk.
#include "run/ResumePoint.h"
#include "ResumeDiskFaults.h"
#include "StitchBuilders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

namespace {

class ResumePointTest : public ::testing::Test {
protected:
    // A design file and its key.
    ResumeKey Key(const Bytes& design, const std::string& name = "d.dat") {
        // Replaces an earlier design of the same name: after Key(Design(41)) the file d.dat no
        // longer holds the original.
        WriteWholeFile(m_dir.File(name), design);
        DesignResult result;
        UniqueFd fd = OpenDesignPath(m_dir.File(name), O_RDONLY, result);
        // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE(result.ok);
        ResumeKey key;
        EXPECT_TRUE(MakeResumeKey(m_dir.File(name), fd.Get(), key).ok);
        return key;
    }
    static Bytes Design(std::int32_t lastDx = 40) {
        // Three sequins, matching the default count in Point. Another lastDx changes one delta in
        // the move list and nothing else.
        CompiledBuilder design;
        design.Origin().Move(100, 0).ColorChange(0, 50).Move(lastDx, 10).End();
        return design.Data();
    }
    static ResumePoint Point(std::int32_t sent, std::int32_t confirmed, std::int32_t count = 3) {
        ResumePoint point;
        point.lastSent = sent;
        point.lastConfirmed = confirmed;
        point.sequinCount = count;
        return point;
    }

    TempDir m_dir;
    // Has to stay below m_dir: members are built in the order of their declaration, and this one
    // takes its path from the folder.
    ResumeStore m_store{m_dir.File("state")};
};

TEST_F(ResumePointTest, RoundTripAndClear) {
    const ResumeKey key = Key(Design());
    EXPECT_FALSE(m_store.Load(key)) << "nothing kept yet";
    // Whole seconds, read before the save. The stamp may fall within the same second, hence
    // EXPECT_GE below.
    const std::int64_t before = std::time(nullptr);
    ASSERT_TRUE(m_store.Save(key, Point(3, 2)));
    const std::optional<ResumePoint> loaded = m_store.Load(key);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->lastSent, 3);
    EXPECT_EQ(loaded->lastConfirmed, 2);
    EXPECT_EQ(loaded->sequinCount, 3);
    // Sequin 3 was sent but not confirmed, so the proposal goes back to 2 and 3 would be sent
    // again.
    EXPECT_EQ(loaded->ProposedResumeAfter(), 2);
    EXPECT_GE(loaded->savedAt, before);
    EXPECT_EQ(ListFolder(m_store.Folder()).size(), 1u) << "one file, nothing left beside it";

    // A second design has a file of its own.
    const ResumeKey other = Key(Design(), "other.dat");
    ASSERT_TRUE(m_store.Save(other, Point(1, 0)));
    EXPECT_EQ(m_store.Load(other)->lastSent, 1);
    EXPECT_EQ(m_store.Load(key)->lastSent, 3);

    EXPECT_TRUE(m_store.Clear(key));
    EXPECT_FALSE(m_store.Load(key));
    EXPECT_TRUE(m_store.Load(other));
    EXPECT_TRUE(m_store.Clear(key)) << "clearing what is not there is no fault";
}

TEST_F(ResumePointTest, BelongsToThePathAndTheMoveListNotTheHeader) {
    const ResumeKey key = Key(Design());
    ASSERT_TRUE(m_store.Save(key, Point(2, 1)));

    Bytes header = Design();
    header[10] ^= 0x5A; // a settings slot, rewritten at every close
    // Key also writes the altered header to d.dat, so both keys stand for the same path.
    EXPECT_EQ(Key(header), key);
    EXPECT_TRUE(m_store.Load(Key(header)));

    // Path and record count are the same and one delta differs, so the content of the moves has to
    // take part in the key.
    EXPECT_FALSE(m_store.Load(Key(Design(41)))) << "a changed move";
    Bytes longer = Design();
    // The moves themselves are unchanged; one byte behind the list is enough to make it another
    // design.
    longer.push_back(0);
    EXPECT_FALSE(m_store.Load(Key(longer))) << "a byte more";

    // The same content under another name, or reached through a link.
    WriteWholeFile(m_dir.File("d.dat"), Design());
    // Identical content is not enough, since the path is part of the key and nothing was saved for
    // the copy.
    EXPECT_FALSE(m_store.Load(Key(Design(), "copy.dat")));
    ASSERT_EQ(::symlink(m_dir.File("d.dat").c_str(), m_dir.File("link.dat").c_str()), 0);
    DesignResult result;
    UniqueFd fd = OpenDesignPath(m_dir.File("link.dat"), O_RDONLY, result);
    ResumeKey linked;
    ASSERT_TRUE(MakeResumeKey(m_dir.File("link.dat"), fd.Get(), linked).ok);
    // The link is resolved to the file it points to, so both names lead to the same path in the
    // key.
    EXPECT_EQ(linked.path, key.path);
}

TEST_F(ResumePointTest, TornForeignAndImpossibleFilesAreNoPoint) {
    const ResumeKey key = Key(Design());
    ASSERT_TRUE(m_store.Save(key, Point(3, 2)));
    // The file name depends on the path alone; whether the design's content still fits is decided
    // on loading.
    const std::string file = m_store.FileFor(key.path);
    const Bytes whole = ReadWholeFile(file);
    ASSERT_FALSE(whole.empty());
    // Every cut short copy, as a write that died half-way would leave it.
    for (std::size_t size = 0; size + 1 < whole.size(); ++size) {
        WriteWholeFile(file, Bytes(whole.begin(), whole.begin() + static_cast<long>(size)));
        EXPECT_FALSE(m_store.Load(key)) << "cut at " << size;
    }
    const std::string text(whole.begin(), whole.end());
    // The text searched for has to be there: with npos, replace throws std::out_of_range, so a
    // changed file format stops the test instead of leaving a case that alters nothing.
    const auto Replaced = [&](const std::string& from, const std::string& to) {
        std::string changed = text;
        changed.replace(changed.find(from), from.size(), to);
        return Bytes(changed.begin(), changed.end());
    };
    // With 3 sequins the end packet is number 4, so 5 sent lies outside the run. The other
    // refusals cover foreign text, another version number, a value that is no number and text
    // after the end line.
    const Bytes foreign[] = {
        Bytes{'h', 'e', 'l', 'l', 'o', '\n'},
        Replaced("tessaro resume point 1", "tessaro resume point 2"),
        Replaced("sent=3", "sent=x"),
        Replaced("sent=3", "sent=5"),           // beyond the end packet
        Replaced("confirmed=2", "confirmed=4"), // confirmed more than sent
        Replaced("sent=3", "sent=0"),           // nothing had gone out
        Replaced("end\n", "end\nmore\n"),
    };
    for (const Bytes& bytes : foreign) {
        WriteWholeFile(file, bytes);
        EXPECT_FALSE(m_store.Load(key)) << std::string(bytes.begin(), bytes.end());
    }
    // With the original bytes back the point loads again, so the refusals came from the contents
    // and not from the key.
    WriteWholeFile(file, whole);
    EXPECT_TRUE(m_store.Load(key));
}

// A point as the program before this one wrote it: no stop line, no
// ahead line. It is read, and taken as written on the way: the machine may
// be as far ahead as the line can carry in a write interval, within the run.
TEST_F(ResumePointTest, APointOfAnOlderProgramIsReadAsNotExact) {
    const ResumeKey key = Key(Design());
    char moves[17];
    std::snprintf(moves, sizeof moves, "%016llx",
                  static_cast<unsigned long long>(key.moveListHash));
    const auto OldFile = [&](int sent, int confirmed, int sequins) {
        const std::string text =
            "tessaro resume point 1\npath=" + key.path + "\nmoves=" + moves +
            "\nsent=" + std::to_string(sent) + "\nconfirmed=" + std::to_string(confirmed) +
            "\nsequins=" + std::to_string(sequins) + "\ntime=1790000000\nend\n";
        std::filesystem::create_directories(m_store.Folder());
        WriteWholeFile(m_store.FileFor(key.path), Bytes(text.begin(), text.end()));
        return m_store.Load(key);
    };
    std::optional<ResumePoint> old = OldFile(567, 566, 3000);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->lastSent, 567);
    EXPECT_EQ(old->lastConfirmed, 566);
    EXPECT_EQ(old->savedAt, 1790000000);
    EXPECT_FALSE(old->Exact());
    EXPECT_EQ(old->mayHaveGoneOut, -1);
    EXPECT_EQ(old->ProposedResumeAfter(), 566);
    EXPECT_EQ(old->UncertainSequins(), 1 + 997) << "the one sent, and what the line carries";
    old = OldFile(2995, 2994, 3000);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->UncertainSequins(), 6) << "no further than the run's last sequin";

    // What this program writes, read back; the stop lines of a program that
    // knows more stops count as no stop.
    ResumePoint point = Point(3, 2);
    point.mayHaveGoneOut = 40;
    ASSERT_TRUE(m_store.Save(key, point));
    EXPECT_FALSE(m_store.Load(key)->Exact());
    EXPECT_EQ(m_store.Load(key)->mayHaveGoneOut, 40);
    point.stop = ResumeStop::LineLost;
    ASSERT_TRUE(m_store.Save(key, point));
    EXPECT_EQ(m_store.Load(key)->stop, ResumeStop::LineLost);
    const Bytes written = ReadWholeFile(m_store.FileFor(key.path));
    std::string text(written.begin(), written.end());
    text.replace(text.find("stop=line"), 9, "stop=quake");
    WriteWholeFile(m_store.FileFor(key.path), Bytes(text.begin(), text.end()));
    ASSERT_TRUE(m_store.Load(key));
    EXPECT_FALSE(m_store.Load(key)->Exact());
}

// A pipe at the point's path (or anything but a file) is no point, and
// reading it must not wait for a writer that never comes.
TEST_F(ResumePointTest, APipeAtThePointsPathIsNoPointAndDoesNotBlock) {
    const ResumeKey key = Key(Design());
    ASSERT_TRUE(m_store.Save(key, Point(3, 2)));
    const std::string file = m_store.FileFor(key.path);
    ASSERT_EQ(::unlink(file.c_str()), 0);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    auto loading = std::async(std::launch::async, [&] { return m_store.Load(key); });
    if (loading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the blocked open go, so the test ends and says why.
        const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
        ADD_FAILURE() << "reading the point waited on the pipe";
        loading.wait();
        ::close(writer);
    }
    EXPECT_FALSE(loading.get());
    ASSERT_TRUE(m_store.Save(key, Point(2, 1))) << "a point replaces the pipe";
    EXPECT_EQ(m_store.Load(key)->lastSent, 2);
    ASSERT_EQ(::unlink(file.c_str()), 0);
    ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
    EXPECT_FALSE(m_store.Load(key)) << "a folder";
}

// A point that cannot be written leaves no older one behind; a point that
// cannot be removed says why.
TEST_F(ResumePointTest, AFailedWriteRemovesTheOldPointAndAFailedClearSaysWhy) {
    const ResumeKey key = Key(Design());
    ASSERT_TRUE(m_store.Save(key, Point(1, 0)));
    {
        FullDisk full;
        EXPECT_FALSE(m_store.Save(key, Point(3, 2)));
    }
    EXPECT_FALSE(m_store.Load(key)) << "the point before the failed write is gone";
    EXPECT_EQ(ListFolder(m_store.Folder()).size(), 0u) << "nothing half-written beside it";

    ASSERT_TRUE(m_store.Save(key, Point(2, 1)));
    ReadOnlyFolder readOnly(m_store.Folder());
    if (!readOnly.Ok())
        GTEST_SKIP() << "no way to make a folder read-only here";
    std::string error;
    EXPECT_FALSE(m_store.Clear(key, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(m_store.Load(key)->lastSent, 2) << "it is still there, and still readable";
}

TEST_F(ResumePointTest, FolderFollowsTheStateHome) {
    const char* savedState = std::getenv("XDG_STATE_HOME");
    // Copied before the first setenv, which may invalidate what getenv returned. The pointer is
    // later used just to tell an unset variable from an empty one.
    const std::string state = savedState ? savedState : "";
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    setenv("XDG_STATE_HOME", "/state/here", 1);
    EXPECT_EQ(DefaultResumeFolder(), "/state/here/tessaro");
    // A relative path is ignored, as the XDG base directory rules ask, and the folder falls back
    // to the one under HOME.
    setenv("XDG_STATE_HOME", "relative", 1);
    setenv("HOME", "/home/op", 1);
    EXPECT_EQ(DefaultResumeFolder(), "/home/op/.local/state/tessaro");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(DefaultResumeFolder(), "/home/op/.local/state/tessaro");
    // The environment belongs to the whole process. The checks above are EXPECTs, so a failing one
    // still reaches these two lines.
    savedState ? setenv("XDG_STATE_HOME", state.c_str(), 1) : unsetenv("XDG_STATE_HOME");
    savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

TEST_F(ResumePointTest, WriterGoesToTheDiskAboutOnceASecondAndAtEveryStop) {
    ResumeWriter::Clock::time_point now{};
    std::vector<ResumePoint> writes;
    bool diskWorks = true;
    ResumeWriter writer(
        [&](const ResumePoint& point) {
            writes.push_back(point);
            return diskWorks;
        },
        20000, [&] { return now; });

    EXPECT_TRUE(writer.FlushAtStop(ResumeStop::Abort));
    EXPECT_TRUE(writes.empty()) << "nothing noted, nothing written";
    // 10 seconds of a run at 500 packets a second, noted at every packet.
    for (int sent = 1; sent <= 5000; ++sent) {
        writer.Note(sent, sent - 1);
        now += std::chrono::milliseconds(2);
    }
    EXPECT_GE(writes.size(), 10u);
    EXPECT_LE(writes.size(), 11u);
    EXPECT_EQ(writes.front().lastSent, 1) << "the first packet is kept at once";
    for (const ResumePoint& write : writes)
        EXPECT_FALSE(write.Exact()) << "written while the run went on";
    writer.Note(5000, 4999); // nothing new
    ASSERT_TRUE(writer.FlushAtStop(ResumeStop::Stall));
    EXPECT_EQ(writes.back().lastSent, 5000);
    EXPECT_EQ(writes.back().lastConfirmed, 4999);
    EXPECT_EQ(writes.back().sequinCount, 20000);
    EXPECT_EQ(writes.back().stop, ResumeStop::Stall);
    const std::size_t flushed = writes.size();
    EXPECT_TRUE(writer.FlushAtStop(ResumeStop::Abort));
    EXPECT_EQ(writes.size(), flushed) << "the point at the stop is kept already";

    // A write that fails is tried again at the next stop.
    diskWorks = false;
    now += std::chrono::seconds(2);
    const std::size_t beforeFailure = writes.size();
    writer.Note(5001, 5000);
    EXPECT_EQ(writes.size(), beforeFailure + 1) << "the interval had passed";
    EXPECT_FALSE(writer.FlushAtStop(ResumeStop::LineLost));
    diskWorks = true;
    EXPECT_TRUE(writer.FlushAtStop(ResumeStop::LineLost));
    EXPECT_EQ(writes.back().lastSent, 5001);
    EXPECT_EQ(writes.back().stop, ResumeStop::LineLost);

    // Written on the way, nothing noted since, and the stop's write fails:
    // the next stop writes it again.
    now += std::chrono::seconds(2);
    writer.Note(5002, 5001);
    ASSERT_FALSE(writes.back().Exact());
    diskWorks = false;
    EXPECT_FALSE(writer.FlushAtStop(ResumeStop::Stall));
    diskWorks = true;
    const std::size_t beforeRetry = writes.size();
    EXPECT_TRUE(writer.FlushAtStop(ResumeStop::Abort));
    ASSERT_EQ(writes.size(), beforeRetry + 1);
    EXPECT_TRUE(writes.back().Exact());
}

// How far a point written while the run went on may lag the machine: the
// pace seen between the last two writes over one write interval, with a
// quarter to spare; what the line can carry before any pace is known or
// right after a stop (the machine may start again at any pace).
TEST_F(ResumePointTest, APointWrittenOnTheWayKnowsHowFarTheMachineMayBeAhead) {
    // 76800 baud, 11 bits a byte, 7 bytes a packet: 997 packets a second.
    EXPECT_EQ(LinePacketsPerWriteInterval(), 997);
    struct Case {
        int millisecondsPerPacket;
        std::int32_t expectedAhead; // from the second write on
        const char* what;
    };
    const Case cases[] = {
        {2, 625, "500 a second: 500 in a second, 625 with the margin"},
        {100, 13, "10 a second: 10 in a second, 12.5 rounded up"},
        {1, 997, "1000 a second is more than the line carries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResumeWriter::Clock::time_point now{};
        std::vector<ResumePoint> writes;
        ResumeWriter writer(
            [&](const ResumePoint& point) {
                writes.push_back(point);
                return true;
            },
            100000, [&] { return now; });
        std::int32_t sent = 0;
        const auto RunFor = [&](std::chrono::milliseconds span) {
            for (auto until = now + span; now < until;
                 now += std::chrono::milliseconds(c.millisecondsPerPacket)) {
                ++sent;
                writer.Note(sent, sent - 1);
            }
        };
        RunFor(std::chrono::milliseconds(3500));
        ASSERT_GE(writes.size(), 3u);
        EXPECT_EQ(writes[0].mayHaveGoneOut, 997) << "no pace at the first packet";
        EXPECT_EQ(writes[1].mayHaveGoneOut, c.expectedAhead);
        EXPECT_EQ(writes.back().mayHaveGoneOut, c.expectedAhead);

        // A stall: the point is exact; the first write after it knows no pace.
        ASSERT_TRUE(writer.FlushAtStop(ResumeStop::Stall));
        EXPECT_EQ(writes.back().mayHaveGoneOut, 0);
        now += std::chrono::seconds(60);
        const std::size_t before = writes.size();
        RunFor(std::chrono::milliseconds(2500));
        ASSERT_GE(writes.size(), before + 2);
        EXPECT_EQ(writes[before].mayHaveGoneOut, 997) << "the stall is no pace";
        EXPECT_EQ(writes[before + 1].mayHaveGoneOut, c.expectedAhead);
    }
}

TEST_F(ResumePointTest, TransferProgressInTermsOfTheFullRun) {
    // Resumed after sequin 5 of 10, two colour changes in its preamble.
    ResumedTransfer transfer;
    // The packets stay empty: these three numbers are enough to translate the transfer's count
    // into the full run's.
    transfer.resumeAfter = 5;
    transfer.sequinCount = 10;
    transfer.colourChangesPassed = 2;
    std::vector<ResumePoint> writes;
    ResumeWriter::Clock::time_point now{};
    ResumeWriter writer(
        [&](const ResumePoint& point) {
            writes.push_back(point);
            return true;
        },
        10, [&] { return now; });
    struct Case {
        std::int32_t sent, lastSent, lastConfirmed;
    };
    // The first two packets are the preamble and leave both values at 5. After it lastSent is 5 +
    // sent - 2 and lastConfirmed one less: sent 4 gives 7 and 6, sent 8 gives 11, the end packet,
    // and 10.
    for (const Case c :
         {Case{1, 5, 5}, Case{2, 5, 5}, Case{3, 6, 5}, Case{4, 7, 6}, Case{8, 11, 10}}) {
        now += std::chrono::seconds(2);
        writer.NoteTransfer(transfer, c.sent);
        EXPECT_EQ(writer.Point().lastSent, c.lastSent) << c.sent;
        EXPECT_EQ(writer.Point().lastConfirmed, c.lastConfirmed) << c.sent;
    }
}

TEST_F(ResumePointTest, WriterIntoTheStore) {
    const ResumeKey key = Key(Design());
    {
        ResumeWriter writer(m_store, key, 3);
        writer.Note(1, 0);
        writer.Note(2, 1);
        ASSERT_TRUE(m_store.Load(key)) << "the first note is written at once";
        EXPECT_FALSE(m_store.Load(key)->Exact());
        ASSERT_TRUE(writer.FlushAtStop(ResumeStop::Abort));
    }
    EXPECT_EQ(m_store.Load(key)->lastSent, 2);
    EXPECT_EQ(m_store.Load(key)->lastConfirmed, 1);
    EXPECT_EQ(m_store.Load(key)->stop, ResumeStop::Abort);
}

} // namespace
