// The emulator on its own terms: movement acknowledgements, pacing, line
// settings, sleeping while no program is attached, and the program itself.
#include "scratch/ScratchFolder.h"
#include "LinkTestSupport.h"
#include "link/MachineProtocol.h"
#include "link/MovePacket.h"
#include "link/PacketSending.h"
#include "platform/serial/SerialDevice.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using linktest::SimLink;
using linktest::WaitUntil;
using machinesim::ByteRecord;
using machinesim::SimState;

// POSIX leaves the declaration of this variable to the program; the spawn test below passes it on
// so that the child gets the same environment.
extern char** environ;

namespace {

// Bytes the emulator sent, in order.
std::vector<uint8_t> SentBytes(const SimLink& link) {
    return link.sim.state().sent;
}

// With all three delays at zero a movement adds no waiting of its own, so tests that look at the
// order or content of replies need not allow for movement time.
machinesim::Options InstantMovements() {
    machinesim::Options options;
    options.ackDelayBase = 0us;
    options.ackDelayPerUnit = 0ns;
    options.homeDelay = 0us;
    return options;
}

TEST(MachineSim, AcknowledgesMovementsAndStopsTheChosenOne) {
    machinesim::Options options = InstantMovements();
    // The count includes the go-home: that is movement 1, the positioning move 2, the move by -500
    // is 3 and gets RPL_STOPPED, and the last one is 4.
    options.stopOnMovement = 3;
    SimLink link(options);
    ASSERT_TRUE(link.connect()) << link.error;
    // Go home, a positioning move, then trace moves: the third is stopped.
    link.machine.SendByte(CMD_GO_HOME);
    ASSERT_TRUE(SendMovePacket(link.machine, 15900, 400, MOVE_PLAIN, 0, true));
    ASSERT_TRUE(SendMovePacket(link.machine, -500, 0, MOVE_PLAIN, 0, true));
    ASSERT_TRUE(SendMovePacket(link.machine, 0, -300, MOVE_PLAIN, 0, true));
    ASSERT_TRUE(link.sim.waitFor([](const SimState& s) { return s.sent.size() == 4; }, 5000ms));
    EXPECT_EQ(SentBytes(link),
              (std::vector<uint8_t>{RPL_MOVE_DONE, RPL_MOVE_DONE, RPL_STOPPED, RPL_MOVE_DONE}));
    const auto packets = link.sim.events(machinesim::Event::Kind::MovePacket);
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_FALSE(packets[0].inRun);
    // The magnitudes go low byte first: 15900 is 0x3E1C and becomes 0x1C, 0x3E; 400 is 0x0190 and
    // becomes 0x90, 0x01. The requested speed 0 arrives as 54.
    EXPECT_EQ(packets[0].bytes, (std::vector<uint8_t>{233, 0x1C, 0x3E, 0x90, 0x01, 0xC8, 54}));
    EXPECT_EQ(link.sim.events(machinesim::Event::Kind::GoHome).size(), 1u);
    EXPECT_EQ(link.sim.state().movements, 4);
}

TEST(MachineSim, WithoutAcknowledgementsOnlyTheStatusIsAnswered) {
    machinesim::Options options = InstantMovements();
    options.noAck = true;
    SimLink link(options);
    ASSERT_TRUE(link.connect()) << link.error;
    link.machine.SendByte(CMD_GO_HOME);
    ASSERT_TRUE(SendMovePacket(link.machine, 1000, 0, MOVE_PLAIN, 0, true));
    // Answers leave in order of their time; an instant acknowledgement would
    // come before the status reply.
    EXPECT_EQ(linktest::AwaitStatusReply(link.machine), RPL_READY);
    // Exactly one byte in the record shows that neither the go-home nor the move was acknowledged
    // before the status reply.
    EXPECT_EQ(SentBytes(link), std::vector<uint8_t>{RPL_READY});
}

TEST(MachineSim, MovementTimeGrowsWithTheLength) {
    machinesim::Options options;
    options.ackDelayBase = 2ms;
    options.ackDelayPerUnit = 10us;
    SimLink link(options);
    ASSERT_TRUE(link.connect()) << link.error;
    // The expected minimum is base plus length times the unit delay: 2 ms + 100 * 10 us = 3 ms for
    // the short move, 2 ms + 8000 * 10 us = 82 ms for the long one. Only a lower bound is checked,
    // since a loaded computer can make a reply later but not earlier.
    for (int32_t length : {100, 8000}) {
        // Each length starts with an empty record; otherwise the reply of the previous move would
        // satisfy the wait at once and events[0] would be the wrong packet.
        link.sim.clearRecord();
        ASSERT_TRUE(SendMovePacket(link.machine, 0, -length, MOVE_PLAIN, 0, true));
        ASSERT_TRUE(link.sim.waitFor([](const SimState& s) { return s.sent.size() == 1; }, 5000ms));
        const SimState state = link.sim.state();
        ASSERT_EQ(state.sent[0], RPL_MOVE_DONE);
        ASSERT_EQ(state.events.size(), 1u);
        // The last recorded byte is the acknowledgement, because nothing is sent to the emulator
        // after the packet. Its time minus that of the packet event is how long the movement took.
        const auto took = state.bytes.back().time - state.events[0].time;
        EXPECT_GE(took, options.ackDelayBase + options.ackDelayPerUnit * length) << length;
    }
}

// At 76800 baud with 8 data bits and 2 stop bits a byte takes 11 bit times with its start bit, 11
// / 76800 s or about 143 us. The bounds below are one and two of these byte times.
TEST(MachineSim, PacesItsOutputLikeTheMachineLine) {
    machinesim::Options options;
    options.noise = true; // a reply and its noise leave back to back
    SimLink link(options);
    ASSERT_TRUE(link.connect()) << link.error;
    for (int i = 0; i < 5; ++i) {
        link.machine.SendByte(CMD_STATUS_QUERY);
    }
    // Five queries bring at least two bytes each, the reply and its noise, hence ten.
    ASSERT_TRUE(link.sim.waitFor([](const SimState& s) { return s.sent.size() >= 10; }, 5000ms));
    const SimState state = link.sim.state();
    std::vector<std::chrono::steady_clock::time_point> received, sent;
    // The record mixes both directions in one list; it is split here so that gaps are measured
    // between sent bytes only.
    for (const ByteRecord& record : state.bytes) {
        (record.direction == ByteRecord::Direction::Sent ? sent : received).push_back(record.time);
    }
    ASSERT_FALSE(received.empty());
    // The query's own line time and the reply's come before the answer.
    EXPECT_GE(sent.front() - received.front(), 286us);
    for (size_t i = 1; i < sent.size(); ++i) {
        EXPECT_GE(sent[i] - sent[i - 1], 143us) << "byte " << i;
    }
}

// The result includes "." and ".." and the descriptor opendir itself uses. This surplus is the
// same at each call, so only differences between two counts mean something.
int OpenDescriptorCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) {
            ++count;
        }
        closedir(dir);
    }
    return count;
}

// A start that fails half-way gives back what it had taken: the
// pseudo-terminal, the stop event, the log; a later start works.
TEST(MachineSim, AFailedStartLeavesNothingBehind) {
    const ScratchFolder scratch("tessaro-sim-test");
    ASSERT_TRUE(scratch.Ok()) << scratch.Error();
    const std::string folder = scratch.Path();
    // Taken once the scratch folder exists, so that whatever that object may hold open is part of
    // the baseline.
    const int before = OpenDescriptorCount();
    machinesim::Options badLog;
    badLog.logPath = folder + "/missing/log.txt";
    machinesim::Options badLink;
    badLink.logPath = folder + "/log.txt";
    badLink.linkPath = folder + "/missing/machine";
    // The two cases fail at different points: the first cannot create its log, the second has a
    // usable log path but cannot create its link. Both name a folder that does not exist.
    for (const machinesim::Options& options : {badLog, badLink}) {
        machinesim::MachineSim sim(options);
        std::string error;
        EXPECT_FALSE(sim.start(error));
        EXPECT_NE(error.find(folder + "/missing"), std::string::npos) << error;
        // Counted while `sim` is still alive, so it is the failed start() that has to release the
        // descriptors, not the destructor.
        EXPECT_EQ(OpenDescriptorCount(), before) << error;
    }
    machinesim::Options good;
    good.linkPath = folder + "/machine";
    {
        machinesim::MachineSim sim(good);
        std::string error;
        ASSERT_TRUE(sim.start(error)) << error;
        EXPECT_TRUE(std::filesystem::is_symlink(good.linkPath));
    }
    // symlink_status looks at the link itself. A plain exists() follows it and would also report
    // false for a link left dangling after its terminal had gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(good.linkPath)));
    EXPECT_EQ(OpenDescriptorCount(), before);
}

// A pseudo-terminal always carries 8 data bits without parity (the kernel
// forces them), so baud rate and stop bits are what can be checked there.
TEST(MachineSim, ReportsLineSettingsThatAreNotTheMachines) {
    machinesim::MachineSim sim;
    std::string error;
    ASSERT_TRUE(sim.start(error)) << error;
    platform::SerialDevice device;
    ASSERT_TRUE(device.open(sim.slavePath(),
                            {9600, 8, platform::StopBits::One, platform::Parity::None}, error))
        << error;
    // Asked directly, before any byte has been written; the state's lastLineSettings is checked
    // separately after the query below.
    const machinesim::LineSettings line = sim.lineSettings();
    EXPECT_EQ(line.baudRate, 9600u);
    EXPECT_EQ(line.stopBits, 1);
    EXPECT_FALSE(line.isMachineLine());
    const uint8_t query = CMD_STATUS_QUERY;
    ASSERT_EQ(device.write(&query, 1), 1u);
    ASSERT_TRUE(
        sim.waitFor([](const SimState& s) { return s.lastLineSettings.has_value(); }, 5000ms));
    EXPECT_EQ(sim.state().lastLineSettings->describe(), "9600 8N1 raw");
}

TEST(MachineSim, SleepsWhileNoProgramHoldsTheLine) {
    SimLink link;
    // Only the emulator is started, not connect(), because the first measurement needs a line that
    // nobody has opened yet.
    ASSERT_TRUE(link.sim.start(link.error)) << link.error;
    auto cpuBefore = linktest::ProcessCpuTime();
    std::this_thread::sleep_for(300ms);
    // CPU time covers all threads of the process. One thread spinning through the 300 ms pause
    // would use up to about 300 ms, well over the limit, while a sleeping one uses next to
    // nothing.
    EXPECT_LT(linktest::ProcessCpuTime() - cpuBefore, 100ms) << "before the first open";

    setenv("TESSARO_PORT", link.sim.slavePath().c_str(), 1);
    link.machine.OpenMachinePort();
    // The reply proves that the emulator has noticed the open and is serving the line, so the
    // measurement after the close covers the return to sleep.
    ASSERT_EQ(linktest::AwaitStatusReply(link.machine), RPL_READY);
    link.machine.CloseMachinePort();
    cpuBefore = linktest::ProcessCpuTime();
    std::this_thread::sleep_for(300ms);
    EXPECT_LT(linktest::ProcessCpuTime() - cpuBefore, 100ms) << "after the program closed";

    // And it answers again when the program comes back.
    link.machine.OpenMachinePort();
    EXPECT_EQ(linktest::AwaitStatusReply(link.machine), RPL_READY);
    // One open before the close and one after it; the pause in between must not be counted as
    // another.
    EXPECT_EQ(link.sim.state().slaveOpens, 2);
}

// A packet or settings block cut off by the program's close (the port reset)
// is forgotten: after the reopen the status query is answered, not taken as
// the rest of the message.
TEST(MachineSim, ForgetsAMessageCutOffByTheProgramsClose) {
    // Both messages stop well short of their full length: 3 of the 7 bytes of a move packet and 6
    // of the 19 bytes of a settings block.
    const std::vector<uint8_t> cutOff[] = {
        {CMD_MOVE, 0x10, 0x00},
        {CMD_SETTINGS_BEGIN, 1, 0, 1, 2, 5},
    };
    for (const std::vector<uint8_t>& bytes : cutOff) {
        SimLink link;
        ASSERT_TRUE(link.connect()) << link.error;
        for (uint8_t b : bytes) {
            link.machine.SendByte(b);
        }
        // The close must wait until the emulator has read each byte; closing earlier could lose
        // some of them, and the event checked below would then carry fewer bytes.
        ASSERT_TRUE(link.sim.waitFor(
            [&](const SimState& s) { return s.received.size() == bytes.size(); }, 5000ms));
        link.machine.CloseMachinePort();
        // The fragment comes back as an Unexpected event holding exactly the bytes sent. Waiting
        // for it also keeps the reopen from overtaking the emulator's handling of the close.
        ASSERT_TRUE(link.sim.waitFor(
            [&](const SimState& s) {
                return !s.events.empty() &&
                       s.events.back().kind == machinesim::Event::Kind::Unexpected &&
                       s.events.back().bytes == bytes;
            },
            5000ms))
            << "the emulator saw the close";
        link.machine.OpenMachinePort();
        ASSERT_TRUE(link.machine.IsConnected());
        EXPECT_EQ(linktest::AwaitStatusReply(link.machine), RPL_READY) << int(bytes[0]);
        // A query swallowed as the rest of the old message would not be counted here.
        EXPECT_EQ(link.sim.state().statusQueries, 1);
    }
}

// The program: first line is the device, --link makes a link to it, --log
// records the bytes, SIGTERM ends it and removes the link.
TEST(MachineSimProgram, ServesTheLineUntilTerminated) {
    const ScratchFolder scratch("tessaro-sim-test");
    ASSERT_TRUE(scratch.Ok()) << scratch.Error();
    const std::string folder = scratch.Path();
    const std::string linkPath = folder + "/machine";
    const std::string logPath = folder + "/log.txt";
    const std::string program = std::string(BIN_DIR) + "/tessaro-machine-sim";

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, which is how the test reads
    // the device name the program prints.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {program, "--link", linkPath, "--log", logPath, "--mismatch"};
    std::vector<char*> argv;
    // The pointers refer to the strings in `args`, so that vector must stay unchanged until
    // posix_spawn has returned.
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its copy of the write end. If it kept it, the read loop below would
    // never see end of file when the program exits without printing a line, and the test would
    // hang.
    close(out[1]);

    std::string firstLine;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') {
        firstLine += c;
    }
    close(out[0]);
    struct stat info {};
    ASSERT_EQ(stat(firstLine.c_str(), &info), 0) << firstLine;
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    char target[256] = {};
    // readlink writes no terminating zero. Leaving out the last byte of the zero-filled buffer
    // keeps `target` a valid string at any length.
    ASSERT_GT(readlink(linkPath.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(firstLine, target);

    {
        CommPort port;
        CMachinePort machine(port);
        // The port is opened through the link rather than the device name, so the answer also
        // shows that the link leads to a working line.
        setenv("TESSARO_PORT", linkPath.c_str(), 1);
        machine.OpenMachinePort();
        ASSERT_TRUE(machine.IsConnected()) << port.LastError();
        EXPECT_EQ(linktest::AwaitStatusReply(machine), RPL_PROGRAM_MISMATCH);
        machine.CloseMachinePort();
    }

    kill(pid, SIGTERM);
    int status = 0;
    // Waiting for the exit comes before the checks on link and log, since the program removes the
    // one and finishes writing the other while it ends.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A process killed by the signal itself would fail WIFEXITED; the program has to catch SIGTERM
    // and return 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(access(linkPath.c_str(), F_OK), 0) << "link removed";

    std::ifstream log(logPath);
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("RX 0x21"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("TX 0x14"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("line settings 76800 8N2 raw"), std::string::npos) << text.str();
}

// A command line as main() gets it: program name first, a null at the end.
struct Argv {
    explicit Argv(std::vector<std::string> words) : args(std::move(words)) {
        // The name goes in before any pointer is taken, because inserting moves the strings and
        // would leave earlier pointers stale. For the same reason `args` must not change after
        // construction.
        args.insert(args.begin(), "tessaro-machine-sim");
        for (std::string& a : args) {
            pointers.push_back(a.data());
        }
        pointers.push_back(nullptr);
    }
    // The closing null is in `pointers` only, so it is not counted: one switch gives argc 2 and
    // three pointers.
    int argc() const { return static_cast<int>(args.size()); }
    char** argv() { return pointers.data(); }
    std::vector<std::string> args;
    std::vector<char*> pointers;
};

// Each switch of the program reaches the option it names, with its value
// as the next word or after '='.
TEST(MachineSimProgram, SwitchesSetTheirOptions) {
    using machinesim::Options;
    struct Case {
        std::vector<std::string> args;
        std::function<bool(const Options&)> holds;
    };
    const Case cases[] = {
        {{"--mismatch"},
         [](const Options& o) { return o.status == machinesim::StatusReply::Mismatch; }},
        {{"--silent"},
         [](const Options& o) { return o.status == machinesim::StatusReply::Silent; }},
        {{"--stop-on", "3"}, [](const Options& o) { return o.stopOnMovement == 3; }},
        {{"--stop-on=4"}, [](const Options& o) { return o.stopOnMovement == 4; }},
        {{"--no-ack"}, [](const Options& o) { return o.noAck; }},
        {{"--stop-ready-after", "0"}, [](const Options& o) { return o.stopReadyAfter == 0; }},
        {{"--hang-up-after", "12"}, [](const Options& o) { return o.hangUpAfter == 12; }},
        {{"--hang-up-after=0"}, [](const Options& o) { return o.hangUpAfter == 0; }},
        {{"--noise"}, [](const Options& o) { return o.noise; }},
        {{"--flat-out"}, [](const Options& o) { return o.flatOut; }},
        {{"--ack-delay", "7"}, [](const Options& o) { return o.ackDelayBase == 7ms; }},
        {{"--home-delay=250"}, [](const Options& o) { return o.homeDelay == 250ms; }},
        {{"--log", "/tmp/x.log", "--link=/tmp/m"},
         [](const Options& o) { return o.logPath == "/tmp/x.log" && o.linkPath == "/tmp/m"; }},
    };
    for (const Case& c : cases) {
        Argv line(c.args);
        // Fresh options for each case, so that a value set by an earlier command line cannot make
        // a later check pass.
        Options options;
        std::string error;
        ASSERT_EQ(machinesim::ParseCommandLine(line.argc(), line.argv(), options, error),
                  machinesim::CommandLineAction::Run)
            << c.args[0] << ": " << error;
        EXPECT_TRUE(c.holds(options)) << c.args[0];
    }

    // Refused, each with the standard wording: a missing, negative or
    // malformed count, an unknown option, a value for a plain switch, a word
    // that is no option.
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"--stop-on"}, "option '--stop-on' requires an argument"},
        {{"--hang-up-after", "-1"}, "option '--hang-up-after': not a count: '-1'"},
        {{"--ack-delay=5ms"}, "option '--ack-delay': not a count: '5ms'"},
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"--noise=3"}, "option '--noise' doesn't allow an argument"},
        {{"--noise", "extra"}, "unexpected argument 'extra'"},
    };
    for (const auto& [args, message] : refused) {
        Argv line(args);
        Options options;
        std::string error;
        EXPECT_EQ(machinesim::ParseCommandLine(line.argc(), line.argv(), options, error),
                  machinesim::CommandLineAction::Refused)
            << args[0];
        EXPECT_EQ(error, message);
    }

    // Help is reported even though a valid switch comes before it.
    Argv help({"--noise", "--help"});
    Options options;
    std::string error;
    EXPECT_EQ(machinesim::ParseCommandLine(help.argc(), help.argv(), options, error),
              machinesim::CommandLineAction::Help);
}

TEST(MachineSimProgram, RefusesUnknownOptions) {
    const std::string command = std::string(BIN_DIR) + "/tessaro-machine-sim --bogus 2>/dev/null";
    // The result is a wait status, not an exit code, so it is unpacked below. A shell that cannot
    // find the program exits with 127, which keeps a missing binary apart from the expected 2.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

} // namespace
