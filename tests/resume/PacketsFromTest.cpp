// tessaro-cli packets FILE --from N, run as the built program: the bytes of
// the transfer that resumes a run after sequin N.
#include "CliRunner.h"
#include "StitchBuilders.h"

#include <gtest/gtest.h>

namespace {

// The origin, then a, b, c (a colour change with movement), d .. j, the end.
// The full run sends a .. j and the end: M = 10, the block carries 11.
Bytes WorkedExample() {
    CompiledBuilder design;
    design.Origin().Move(100, 0).Move(0, 200).ColorChange(-150, 0).Move(0, -250);
    design.Move(300, 300).Move(-100, 50);
    for (int i = 0; i < 4; ++i)
        design.Move(100, 0);
    design.End();
    return design.Data();
}

std::string PacketsOf(const TempDir& dir, const std::string& options) {
    return "packets " + Quote(dir.File("d.dat")) + options;
}

TEST(PacketsFrom, ZeroIsTheRunAndLaterPointsSendTheRestAfterThePreamble) {
    TempDir dir;
    WriteWholeFile(dir.File("d.dat"), WorkedExample());
    const CliRun full = RunCli(PacketsOf(dir, ""));
    ASSERT_EQ(full.status, 0) << full.err;
    const CliRun zero = RunCli(PacketsOf(dir, " --from 0"));
    ASSERT_EQ(zero.status, 0) << zero.err;
    EXPECT_EQ(zero.outBytes, full.outBytes);
    ASSERT_EQ(full.outBytes.size(), 19u + 11 * 7 + 1);

    struct Case {
        int after;
        int changes; // colour changes among packets 1..N
    };
    for (const Case c : {Case{2, 0}, Case{3, 1}, Case{7, 1}, Case{10, 1}}) {
        SCOPED_TRACE(c.after);
        const CliRun run =
            RunCli("packets --from " + std::to_string(c.after) + " " + Quote(dir.File("d.dat")));
        ASSERT_EQ(run.status, 0) << run.err;
        const Bytes& b = run.outBytes;
        const std::size_t packets = static_cast<std::size_t>(11 - c.after + c.changes);
        ASSERT_EQ(b.size(), 19 + packets * 7 + 1);
        // The settings as for the run, with this transfer's count.
        EXPECT_TRUE(std::equal(b.begin(), b.begin() + 15, full.outBytes.begin()));
        EXPECT_EQ(b[15] | b[16] << 8, static_cast<int>(packets));
        EXPECT_TRUE(std::equal(b.begin() + 17, b.begin() + 19, full.outBytes.begin() + 17));
        // The full run's packet N + 1 and its speed byte.
        const auto next = full.outBytes.begin() + 19 + 7 * c.after;
        for (int i = 0; i < c.changes; ++i) {
            const auto change = b.begin() + 19 + 7 * i;
            EXPECT_EQ(Bytes(change, change + 6), (Bytes{233, 0, 0, 0, 0, 0x10}));
            EXPECT_EQ(change[6], next[6]);
        }
        EXPECT_TRUE(std::equal(b.begin() + 19 + 7 * c.changes, b.end(), next));
    }
}

TEST(PacketsFrom, PointsOutsideTheRunAreRefused) {
    TempDir dir;
    WriteWholeFile(dir.File("d.dat"), WorkedExample());
    for (const char* beyond : {"11", "-1", "99999999999"}) {
        const CliRun run = RunCli(PacketsOf(dir, std::string(" --from ") + beyond));
        EXPECT_EQ(run.status, 2) << beyond;
        EXPECT_TRUE(run.outBytes.empty()) << beyond;
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(std::string("--from ") + beyond +
                               " is beyond the run: it has 10 sequins (N is 0 to 10)"),
                  std::string::npos)
            << run.err;
    }
    for (const char* bad : {" --from x", " --from", " --from 1 --from 2", " --from 1e3"}) {
        const CliRun run = RunCli(PacketsOf(dir, bad));
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_TRUE(run.outBytes.empty()) << bad;
        EXPECT_NE(run.err.find("usage: tessaro-cli packets FILE [--from N]"), std::string::npos)
            << run.err;
    }
}

} // namespace
