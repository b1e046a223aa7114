// tessaro-cli and the files users keep: export to DST and back, outputs that
// are links, FIFOs or devices, inputs that are not regular files, TMPDIR,
// and commands killed half-way.
#include "CliRunner.h"
#include "ConversionHelpers.h"
#include "design-gen/SampleDesigns.h"
#include "design/KeptOriginal.h"
#include "design/WorkingFile.h"
#include "ScopedTmpdir.h"
#include "StitchBuilders.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this variable for the program to declare. RunKilledAfterWriting hands it to
// posix_spawn, so the spawned command gets this process's environment, TMPDIR included.
extern char** environ;

namespace {

// The compile refuses some of these; the first test below skips those and counts the rest, so a
// change to this list can also change the number expected there.
const char* const REAL_SAMPLES[] = {"Star.DST",       "Cake_3.dst", "Embroidermodder.DST",
                                    "shamrockin.dst", "Star.DSB",   "Embroidermodder.DSB",
                                    "Cake_3.dsb"};

std::string Text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Records start at byte 512 in both the compiled and the DST layout, so one helper serves both.
// The input must hold at least 512 bytes, otherwise the first iterator would lie past the end.
Bytes Tail(const Bytes& compiled) {
    return Bytes(compiled.begin() + 512, compiled.end());
}

// compile -> export -> compile: the move list and the whole file come back.
void ExpectRoundTrip(const TempDir& dir, const std::string& stitch, const std::string& what) {
    // The file names are fixed, so each caller passes a fresh folder. A failed ASSERT leaves only
    // this function, and the caller's loop goes on with its next sample.
    const std::string compiled = dir.File("a.dat");
    const std::string exported = dir.File("a.dst");
    const std::string back = dir.File("b.dat");
    ASSERT_EQ(RunCli("compile " + Quote(stitch) + " " + Quote(compiled)).status, 0) << what;
    const CliRun run = RunCli("export " + Quote(compiled) + " " + Quote(exported));
    ASSERT_EQ(run.status, 0) << what << ": " << run.err;
    EXPECT_TRUE(run.err.empty()) << what << ": " << run.err;
    ASSERT_EQ(RunCli("compile " + Quote(exported) + " " + Quote(back)).status, 0) << what;
    // EXPECT does not stop the test, so both comparisons run, and a failure shows whether the
    // moves differ or only the header.
    EXPECT_EQ(Tail(ReadWholeFile(back)), Tail(ReadWholeFile(compiled))) << what;
    EXPECT_EQ(ReadWholeFile(back), ReadWholeFile(compiled)) << what;
    // Straight from the stitch file too.
    ASSERT_EQ(RunCli("export " + Quote(stitch) + " " + Quote(dir.File("c.dst"))).status, 0);
    // The headers are left out because the label comes from the input's name, which is a.dat for
    // one export and the sample's own name for the other.
    EXPECT_EQ(Tail(ReadWholeFile(dir.File("c.dst"))), Tail(ReadWholeFile(exported))) << what;
}

TEST(CliExport, RealSamplesComeBackByteForByte) {
    int compiledSamples = 0;
    for (const char* name : REAL_SAMPLES) {
        TempDir dir;
        const std::string sample = std::string(SAMPLES_DIR) + "/" + name;
        if (RunCli("compile " + Quote(sample) + " " + Quote(dir.File("probe.dat"))).status != 0)
            continue; // refused by the load as well: nothing to export
        ++compiledSamples;
        ExpectRoundTrip(dir, sample, name);
    }
    // Without this count the test would pass even if the compile refused every sample, since the
    // loop skips refusals.
    EXPECT_EQ(compiledSamples, 5) << "Star, Cake_3 (DST and DSB) and Embroidermodder.DSB compile";
}

TEST(CliExport, GeneratedDesignsComeBackByteForByte) {
    TempDir samples;
    std::vector<WrittenSample> written;
    ASSERT_TRUE(WriteSampleDesigns(samples.Path(), written).ok);
    for (const WrittenSample& sample : written) {
        TempDir dir;
        ExpectRoundTrip(dir, sample.path, sample.fileName);
    }
}

// Sign bits apart, an arranged design comes back with every move and event.
TEST(CliExport, AnArrangedDesignComesBackWithTheSameMoves) {
    TempDir dir;
    const std::string cake = std::string(SAMPLES_DIR) + "/Cake_3.dst";
    ASSERT_EQ(
        RunCli("repeat " + Quote(cake) + " " + Quote(dir.File("arranged.dat")) + " --count 2x2")
            .status,
        0);
    const CliRun run =
        RunCli("export " + Quote(dir.File("arranged.dat")) + " " + Quote(dir.File("a.dst")));
    ASSERT_EQ(run.status, 0) << run.err;
    // The export succeeds here but is not silent as in ExpectRoundTrip: it says that the moves,
    // not the bytes, are kept.
    EXPECT_NE(run.err.find("same moves"), std::string::npos) << run.err;
    ASSERT_EQ(
        RunCli("compile " + Quote(dir.File("a.dst")) + " " + Quote(dir.File("back.dat"))).status,
        0);
    std::vector<MoveRecord> arranged = RecordsOf(ReadWholeFile(dir.File("arranged.dat")));
    const std::vector<MoveRecord> back = RecordsOf(ReadWholeFile(dir.File("back.dat")));
    // Checked before the resize, which would otherwise lengthen the list with made-up records
    // instead of cutting it.
    ASSERT_LE(back.size(), arranged.size());
    arranged.resize(back.size()); // the single design behind the gap is not worked
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(DecodeMoveRecord(back[i]).dx, DecodeMoveRecord(arranged[i]).dx) << i;
        EXPECT_EQ(DecodeMoveRecord(back[i]).dy, DecodeMoveRecord(arranged[i]).dy) << i;
        EXPECT_EQ(back[i].FlagByte() & 0x0F, arranged[i].FlagByte() & 0x0F) << i;
    }
    // The shorter list must still finish with an end record, otherwise the equal moves would only
    // prove a matching beginning.
    EXPECT_TRUE(back.back().IsEnd());
}

// The bytes other software reads: header fields, sequin mode around the
// drops, travel too long for one record as jumps outside sequin mode.
TEST(CliExport, TheDstFileHasItsHeaderSequinModeAndJumps) {
    TempDir dir;
    CompiledBuilder design;
    // Compiled moves count hundredths of a millimetre and DST records tenths. Move(100, 50)
    // therefore becomes 10, 5 in the DST file, and Move(2000, 0) becomes 200, more than the 121
    // that one record can hold.
    design.Origin().Move(100, 50).Move(2000, 0).ColorChange(30, 0).Move(10, 10).End(0, 0);
    WriteWholeFile(dir.File("d.dat"), design.Data());
    ASSERT_EQ(
        RunCli("export " + Quote(dir.File("d.dat")) + " " + Quote(dir.File("Label.dst"))).status,
        0);
    const Bytes dst = ReadWholeFile(dir.File("Label.dst"));
    const std::string header = Text(Bytes(dst.begin(), dst.begin() + 125));
    // The label is taken from the input d.dat, not from the output Label.dst, and is padded with
    // spaces. Searching with rfind from position 0 makes this a test of the beginning.
    EXPECT_EQ(header.rfind("LA:d               \rST:", 0), 0u) << header;
    EXPECT_NE(header.find("CO:  1\r"), std::string::npos) << header;
    // X adds up to 100 + 2000 + 30 + 10 = 2140 hundredths of a millimetre, which the header gives
    // as 214 tenths.
    EXPECT_NE(header.find("+X:  214\r"), std::string::npos) << header;
    EXPECT_EQ(dst[124], 0x1A);
    std::vector<std::uint8_t> controls;
    for (std::size_t at = 512; at + 3 <= dst.size(); at += 3)
        controls.push_back(dst[at + 2] & 0xC3); // without the +-81 bits
    // The code 0x43 switches sequin mode on and off in turn, and 0x83 is a drop while the mode is
    // on and a jump while it is off. The six switches pair up, so the mode is off again at the
    // end.
    const std::vector<std::uint8_t> expected = {
        0x43, 0x83,                   // sequin mode on, the first drop
        0x83,                         // drop of 10, 5 mm
        0x43, 0x83,       0x43, 0x83, // 200 mm: a jump outside sequin mode, then the drop
        0x43, 0x83,       0xC3,       // travel of 3 mm as a jump, the colour change
        0x43, 0x83,                   // the drop
        0x43, 0xF3 & 0xC3};           // sequin mode off, the end
    EXPECT_EQ(controls, expected);
    // Under the mask 0xC3 the end code 0xF3 looks like a colour change, 0xC3. This wider mask
    // tells them apart, and reading the last byte also shows that nothing follows the end record.
    EXPECT_EQ(dst.back() & 0xF3, 0xF3);
    ASSERT_EQ(
        RunCli("compile " + Quote(dir.File("Label.dst")) + " " + Quote(dir.File("b.dat"))).status,
        0);
    EXPECT_EQ(Tail(ReadWholeFile(dir.File("b.dat"))), Tail(design.Data()));

    CompiledBuilder fine;
    // 105 hundredths is 1.05 mm, which lies between two DST steps, so the export has to refuse it
    // rather than round.
    fine.Origin().Move(105, 0).End();
    WriteWholeFile(dir.File("fine.dat"), fine.Data());
    const CliRun refused =
        RunCli("export " + Quote(dir.File("fine.dat")) + " " + Quote(dir.File("fine.dst")));
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("0.1 mm"), std::string::npos) << refused.err;
    // The origin record is at byte 512, right after the header, and the move at fault is the next
    // one, at 524.
    EXPECT_NE(refused.err.find("(byte 524)"), std::string::npos) << refused.err;
    EXPECT_FALSE(FileExists(dir.File("fine.dst")));
}

// Builds a command line from an input and an output path, so one test body can run over the whole
// table. Plain function pointers are enough because the lambdas capture nothing.
struct Command {
    const char* name;
    std::string (*arguments)(const std::string& in, const std::string& out);
};
// The tests below put each entry through links, FIFOs, devices and folders. They compare its
// output with a run under another output name, so the bytes written must not depend on that name.
const Command OUTPUT_COMMANDS[] = {
    {"compile", [](const std::string& in,
                   const std::string& out) { return "compile " + Quote(in) + " " + Quote(out); }},
    {"export", [](const std::string& in,
                  const std::string& out) { return "export " + Quote(in) + " " + Quote(out); }},
    {"repeat",
     [](const std::string& in, const std::string& out) {
         return "repeat " + Quote(in) + " " + Quote(out) + " --count 2x1";
     }},
    {"preview",
     [](const std::string& in, const std::string& out) {
         return "preview " + Quote(in) + " " + Quote(out) + " --size 300x300";
     }},
};

// Steps of 0 to 4 in X and 2 in Y, fifty times: X adds up to 10 * (0+1+2+3+4) = 100 and Y to 50 *
// 2 = 100, in tenths of a millimetre.
Bytes SmallDesign() {
    DstBuilder dst;
    dst.SequinModeToggle();
    for (int i = 0; i < 50; ++i)
        dst.SequinDrop(i % 5, 2);
    return dst.End().Data();
}

// What each command writes to a plain new file: the reference for the rest.
Bytes Reference(const Command& command, const TempDir& dir) {
    // The folder must already hold in.dst. A failure is reported with EXPECT because the ASSERT
    // macros work only in functions that return void.
    const std::string out = dir.File(std::string("reference-") + command.name);
    EXPECT_EQ(RunCli(command.arguments(dir.File("in.dst"), out)).status, 0) << command.name;
    return ReadWholeFile(out);
}

TEST(CliOutputs, ALinkKeepsItsPlaceAndItsTargetIsReplaced) {
    for (const Command& command : OUTPUT_COMMANDS) {
        TempDir dir;
        WriteWholeFile(dir.File("in.dst"), SmallDesign());
        // The reference goes into the outer folder, which keeps the exact listing of "real" at the
        // end valid.
        const Bytes reference = Reference(command, dir);
        ASSERT_EQ(::mkdir(dir.File("real").c_str(), 0755), 0);
        // The old content differs from any reference in length, so a run that left the target
        // alone or only overwrote its beginning would show.
        WriteWholeFile(dir.File("real/target"), Bytes{1, 2, 3});
        // A relative link target counts from the folder that holds the link, not from the
        // directory the command runs in.
        ASSERT_EQ(::symlink("real/target", dir.File("hop").c_str()), 0);
        ASSERT_EQ(::symlink("hop", dir.File("out").c_str()), 0); // a chain of two
        // The target does not exist yet but its folder does, so the output has to appear as
        // real/new and not in place of the link.
        ASSERT_EQ(::symlink("real/new", dir.File("dangling").c_str()), 0);
        for (const char* name : {"out", "dangling"}) {
            const CliRun run = RunCli(command.arguments(dir.File("in.dst"), dir.File(name)));
            ASSERT_EQ(run.status, 0) << command.name << " " << name << ": " << run.err;
            struct stat st {};
            // lstat looks at the link itself; stat would follow it and report a regular file.
            ASSERT_EQ(::lstat(dir.File(name).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << command.name << " " << name;
        }
        EXPECT_EQ(ReadWholeFile(dir.File("real/target")), reference) << command.name;
        EXPECT_EQ(ReadWholeFile(dir.File("real/new")), reference) << command.name;
        // The exact listing also catches a temporary file left beside the target.
        EXPECT_EQ(ListFolder(dir.File("real")), (std::vector<std::string>{"new", "target"}));
    }
}

TEST(CliOutputs, AFifoIsWrittenInPlaceAndStaysAFifo) {
    for (const Command& command : OUTPUT_COMMANDS) {
        TempDir dir;
        WriteWholeFile(dir.File("in.dst"), SmallDesign());
        const Bytes reference = Reference(command, dir);
        const std::string fifo = dir.File("fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        Bytes received;
        // Opening a FIFO for writing waits for a reader, so this thread has to start before the
        // command does.
        std::thread reader([&] {
            std::ifstream in(fifo, std::ios::binary); // waits for the writer
            received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        });
        const CliRun run = RunCli(command.arguments(dir.File("in.dst"), fifo));
        // Nothing between the thread's start and this join may leave the test, since destroying a
        // joinable std::thread ends the process. The status is checked afterwards for that reason,
        // and the join also makes it correct to read "received" without a lock.
        reader.join();
        EXPECT_EQ(run.status, 0) << command.name << ": " << run.err;
        // The reader stops at the first end of file, so equal bytes mean the command wrote
        // everything in one opening of the FIFO.
        EXPECT_EQ(received, reference) << command.name;
        struct stat st {};
        ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
        // Writing a temporary file and renaming it over the output would leave a regular file
        // here.
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << command.name;
    }
}

// Private device nodes in a temporary folder (never a system device): the
// null device takes every byte, the full device refuses them. Needs root.
TEST(CliOutputs, ADeviceIsWrittenInPlaceAndAFailedWriteNamesIt) {
    TempDir dir;
    // On Linux these numbers are the null device (1, 3) and the full device (1, 7). The skip
    // leaves the test at once, so the loop below can rely on both nodes.
    if (::mknod(dir.File("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        ::mknod(dir.File("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "mknod refused (not root): device outputs are not tried";
    WriteWholeFile(dir.File("in.dst"), SmallDesign());
    for (const Command& command : OUTPUT_COMMANDS) {
        const CliRun run = RunCli(command.arguments(dir.File("in.dst"), dir.File("null")));
        EXPECT_EQ(run.status, 0) << command.name << ": " << run.err;
        struct stat st {};
        ASSERT_EQ(::lstat(dir.File("null").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << command.name << ": the device was replaced";

        // A write to the full device fails with ENOSPC, so the message must carry both the path as
        // given and the system's reason.
        const CliRun full = RunCli(command.arguments(dir.File("in.dst"), dir.File("full")));
        EXPECT_EQ(full.status, 2) << command.name;
        EXPECT_EQ(full.err.rfind("tessaro-cli: " + dir.File("full") + ": ", 0), 0u)
            << command.name << ": " << full.err;
        EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
        ASSERT_EQ(::lstat(dir.File("full").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << command.name;
    }
}

TEST(CliOutputs, AFolderIsRefusedAndAMissingFolderNamesTheOutput) {
    TempDir dir;
    WriteWholeFile(dir.File("in.dst"), SmallDesign());
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0755), 0);
    for (const Command& command : OUTPUT_COMMANDS) {
        const CliRun run = RunCli(command.arguments(dir.File("in.dst"), dir.File("folder")));
        EXPECT_EQ(run.status, 2) << command.name;
        EXPECT_NE(run.err.find("is a folder"), std::string::npos) << run.err;
        // The error has to begin with the output path the user typed, not with a temporary name or
        // the missing parent folder.
        const CliRun missing =
            RunCli(command.arguments(dir.File("in.dst"), dir.File("no/such/out")));
        EXPECT_EQ(missing.status, 2);
        EXPECT_EQ(missing.err.rfind("tessaro-cli: " + dir.File("no/such/out") + ": ", 0), 0u)
            << command.name << ": " << missing.err;
    }
    // One listing after all the commands shows that none of them created "no" or left a partial
    // file.
    EXPECT_EQ(ListFolder(dir.Path()), (std::vector<std::string>{"folder", "in.dst"}));
}

// Takes a whole shell line, since RunCli cannot put a pipe in front of the program. The
// redirections come last and so belong to the last command of a pipeline, whose status the shell
// also returns: for "cat x | tessaro-cli ..." the results are those of tessaro-cli.
CliRun RunShell(const std::string& command) {
    TempDir dir;
    const std::string line =
        command + " >" + Quote(dir.File("out")) + " 2>" + Quote(dir.File("err"));
    const int raw = std::system(line.c_str());
    CliRun run;
    // A value of -1 means the shell did not exit normally, which no real exit status (0 to 255)
    // can be confused with.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = Text(ReadWholeFile(dir.File("out")));
    run.err = Text(ReadWholeFile(dir.File("err")));
    return run;
}

TEST(CliInputs, APipeOrAFolderAsFileSaysWhatFileMustBe) {
    TempDir dir;
    WriteWholeFile(dir.File("in.dst"), SmallDesign());
    const std::string cli = std::string(BIN_DIR) + "/tessaro-cli";
    for (const char* command : {"info", "packets", "compile", "export"}) {
        // Only compile and export take a second path. With one, info would fail as a usage error,
        // also with status 2, and the test would check the wrong refusal.
        const std::string out =
            std::string(command) == "compile" || std::string(command) == "export"
                ? " " + Quote(dir.File("out"))
                : "";
        const CliRun piped = RunShell("cat " + Quote(dir.File("in.dst")) + " | " + cli + " " +
                                      command + " /dev/stdin" + out);
        EXPECT_EQ(piped.status, 2) << command;
        EXPECT_NE(piped.err.find("it is a pipe, and FILE must be a regular file"),
                  std::string::npos)
            << command << ": " << piped.err;
        const CliRun folder = RunCli(std::string(command) + " " + Quote(dir.Path()) + out);
        EXPECT_EQ(folder.status, 2);
        EXPECT_NE(folder.err.find("it is a folder, and FILE must be a regular file"),
                  std::string::npos)
            << command << ": " << folder.err;
        // No place in the file is at fault, so the message must not name a byte.
        EXPECT_EQ(folder.err.find("(byte"), std::string::npos) << folder.err;
    }
    EXPECT_FALSE(FileExists(dir.File("out")));
}

TEST(CliInputs, AnUnusableTmpdirIsNamedWithTheReason) {
    TempDir dir;
    WriteWholeFile(dir.File("in.dst"), SmallDesign());
    WriteWholeFile(dir.File("plain"), Bytes{1});
    const std::string in = Quote(dir.File("in.dst"));
    struct Case {
        std::string tmpdir;
        const char* reason;
    };
    for (const Case& c : {Case{dir.File("missing"), "it does not exist"},
                          Case{dir.File("plain"), "it is not a folder"}}) {
        CliRun run;
        {
            // The inner block ends the ScopedTmpdir before the results are checked. info serves
            // here because it works on a compiled copy of a stitch file and so needs a temporary
            // folder.
            ScopedTmpdir tmp(c.tmpdir);
            run = RunCli("info " + in);
        }
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(
            run.err.find("TMPDIR " + c.tmpdir + " cannot hold a temporary folder: " + c.reason),
            std::string::npos)
            << run.err;
    }
}

// Refused as before, naming the option; with it, every command that reads a
// design takes it up to its last whole record and says so.
TEST(CliInputs, AnUnterminatedFileIsTakenOnlyWithTheOption) {
    TempDir dir;
    DstBuilder dst;
    // Five records without an end: the mode switch, two drops, the colour change and one more
    // drop. The refusal therefore speaks of 3 sequin drops, and the JSON text further down of 5.
    dst.SequinModeToggle().SequinDrop(2, 2).SequinDrop(3, 1).ColorChange().SequinDrop(1, 1);
    WriteWholeFile(dir.File("u.dst"), dst.Data());
    const std::string in = Quote(dir.File("u.dst"));
    const std::string out = " " + Quote(dir.File("out"));
    for (const std::string& command :
         {"compile " + in + out, "info " + in, "packets " + in, "export " + in + out,
          "preview " + in + out, "repeat " + in + out + " --count 2x1"}) {
        const CliRun refused = RunCli(command);
        EXPECT_EQ(refused.status, 2) << command;
        EXPECT_NE(refused.err.find("--accept-unterminated"), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("3 sequin drops"), std::string::npos) << refused.err;
        // This holds for each command in turn only because the output of the accepted run is
        // removed at the end of every pass.
        EXPECT_FALSE(FileExists(dir.File("out"))) << command;
        const CliRun taken = RunCli(command + " --accept-unterminated");
        EXPECT_EQ(taken.status, 0) << command << ": " << taken.err;
        ::unlink(dir.File("out").c_str());
    }
    const CliRun json = RunCli("info --json " + in + " --accept-unterminated");
    EXPECT_NE(json.out.find("\"unterminated\": \"the file ends without an end code after 5"),
              std::string::npos)
        << json.out;
    EXPECT_NE(RunCli("info " + in + " --accept-unterminated").out.find("Unterminated:"),
              std::string::npos);
    // Accepting the file must not write the missing end code into it.
    EXPECT_EQ(ReadWholeFile(dir.File("u.dst")), dst.Data());
}

// Kills by progress: the command's written bytes (/proc/PID/io) pass a mark.
bool RunKilledAfterWriting(const std::vector<std::string>& args, long long bytes) {
    // These are bare pointers into "program" and "args", which must stay unchanged until the
    // spawn. The program's name comes first and a null pointer ends the list.
    std::vector<char*> argv;
    const std::string program = std::string(BIN_DIR) + "/tessaro-cli";
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Spawned directly and not through a shell, so that the pid is the command's own; otherwise
    // the counters read below, and the signal, would concern the shell.
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    bool killed = false;
    for (;;) {
        int status = 0;
        // Once the child runs this is the only way out of the loop, so a killed child is reaped
        // too. The result tells whether the signal was sent.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return killed; // ended before the mark
        // Opened again on each pass to get fresh counters. The "wchar:" value counts bytes handed
        // to write calls, whether or not they have reached the disk. If the file cannot be opened,
        // the inner loop simply ends.
        std::ifstream io("/proc/" + std::to_string(pid) + "/io");
        std::string key;
        long long value = 0;
        while (io >> key >> value)
            if (key == "wchar:" && value >= bytes && !killed) {
                ::kill(pid, SIGKILL);
                // Also keeps the signal from being sent again while the child is still ending.
                killed = true;
            }
        // There is no sleep here, because a fast command could pass the mark and finish during it.
        std::this_thread::yield();
    }
}

TEST(CliKills, KilledCommandsLeaveNothingAfterTheNextRun) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("tmp").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.File("out").c_str(), 0755), 0);
    DstBuilder dst;
    dst.SequinModeToggle();
    // The X steps run from -5 to 5 and cancel out every 11 drops, so the design stays narrow while
    // the file grows large.
    for (int i = 0; i < 200000; ++i)
        dst.SequinDrop(i % 11 - 5, i % 3);
    WriteWholeFile(dir.File("big.dst"), dst.End().Data());
    // With a temporary folder of its own, the test can demand that it be empty at the end.
    ScopedTmpdir tmp(dir.File("tmp"));
    // The marks lie below what each command writes in total: 2LL << 20 is 2097152, under 2.4 MB,
    // and 16LL << 20 is 16777216, under 25 MB.
    int killed = 0;
    // The compile writes about 2.4 MB, the repeat about 25 MB.
    for (long long mark : {4096LL, 256LL << 10, 1LL << 20, 2LL << 20})
        killed +=
            RunKilledAfterWriting({"compile", dir.File("big.dst"), dir.File("out/big.dat")}, mark);
    for (long long mark : {4096LL, 1LL << 20, 3LL << 20, 8LL << 20, 16LL << 20})
        killed += RunKilledAfterWriting(
            {"repeat", dir.File("big.dst"), dir.File("out/arranged.dat"), "--count", "2x2"}, mark);
    // Not all nine are required, since a run may end between two readings of its counters.
    EXPECT_GE(killed, 5) << "most of the 9 runs are killed half-way";
    // The next runs clean what the killed ones left.
    ASSERT_EQ(RunCli("compile " + Quote(dir.File("big.dst")) + " " + Quote(dir.File("out/big.dat")))
                  .status,
              0);
    ASSERT_EQ(RunCli("info " + Quote(dir.File("big.dst"))).status, 0);
    EXPECT_TRUE(ListFolder(dir.File("tmp")).empty())
        << ListFolder(dir.File("tmp")).size() << " entries left in TMPDIR";
    // The compile must also clear what the killed repeats left, as both write into this folder.
    // arranged.dat is allowed but not required, because every repeat may have been killed before
    // finishing.
    for (const std::string& name : ListFolder(dir.File("out")))
        EXPECT_TRUE(name == "big.dat" || name == "arranged.dat") << name;
}

} // namespace
