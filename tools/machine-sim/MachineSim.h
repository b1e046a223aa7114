// An emulator of the sequin machine's controller on a pseudo-terminal.
//
// The program under test opens the slave side (slavePath()) as its serial
// device; the emulator answers on the master side as the controller does:
//
//   33 (status query)          -> 19, or 20 (Options::status = Mismatch), or nothing
//   120, 16 value bytes, 100, 130 (settings block)
//                              -> 27, then 27 after every move packet of the run
//                                 until the packet whose flags carry the end (0x30);
//                                 then 140 is expected
//   56 (go home), or a move packet outside a run (positioning, trace)
//                              -> 199 after a delay that grows with the length,
//                                 177 for the stopOnMovement-th such movement,
//                                 nothing with noAck
//
// Use in a test (in-process, the emulator runs on its own thread):
//
//   machinesim::MachineSim sim;            // or MachineSim sim(options)
//   ASSERT_TRUE(sim.start(error));
//   setenv("TESSARO_PORT", sim.slavePath().c_str(), 1);
//   ... the code under test opens "COM1" and talks ...
//   ASSERT_TRUE(sim.waitFor([](const machinesim::SimState& s) {
//       return s.movePackets >= 10; }, std::chrono::seconds(5)));
//   EXPECT_EQ(sim.state().received, expectedBytes);
//   EXPECT_TRUE(sim.lineSettings().isMachineLine());
//   sim.stop();                            // also done by the destructor
//
// A program killed while it held the line exclusively cannot hand that use
// back; the emulator, which keeps a descriptor of the slave side of its own,
// does it as soon as the program side's last descriptor is closed.
//
// Every byte received and sent is kept in order with a timestamp; parsed
// events (status queries, settings blocks, move packets, ...) come with the
// exact bytes they were made of.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace machinesim {

enum class StatusReply { Ready, Mismatch, Silent };

struct Options {
    StatusReply status = StatusReply::Ready;
    // 1-based number of the movement outside a run (go home, positioning or
    // trace packet) that is answered with 177 instead of 199; 0: none.
    int stopOnMovement = 0;
    // Movements outside a run get no answer at all.
    bool noAck = false;
    // In a run, no more 27 once this many move packets of the run were
    // received; negative: never stop.
    int stopReadyAfter = -1;
    // Close the line once this many move packets of a run were received
    // (after a short pause so the kernel delivers what was sent); 0: right
    // after the settings block; negative: never.
    int hangUpAfter = -1;
    // Send one to three noise bytes (never a reply code) after each reply.
    bool noise = false;
    unsigned noiseSeed = 1;
    // No pacing: replies leave as fast as the pseudo-terminal takes them.
    // Otherwise output is paced like a 76800-baud 8N2 line.
    bool flatOut = false;
    // Movement time: ackDelayBase + length x ackDelayPerUnit (length: the
    // larger magnitude of the packet, in 0.01 mm); go home takes
    // homeDelay.
    std::chrono::microseconds ackDelayBase{20000};
    std::chrono::nanoseconds ackDelayPerUnit{10000};
    std::chrono::microseconds homeDelay{100000};
    // Time a move of a run takes to be worked before the next 27 goes out
    // (0: at once).
    std::chrono::microseconds runMoveTime{0};
    // Symbolic link made to the slave path (removed at stop); empty: none.
    std::string linkPath;
    // Log file, one line per byte: seconds since start, RX or TX, the byte
    // in hex and decimal; plus lines for line-setting changes. Empty: none.
    std::string logPath;
};

// Line settings the program side set, as the emulator reads them. A Linux
// pseudo-terminal forces 8 data bits without parity whatever the program
// asks for; baud rate, stop bits and the raw mode are the program's own.
struct LineSettings {
    bool valid = false;
    uint32_t baudRate = 0;
    int dataBits = 0;
    char parity = '?'; // 'N', 'O', 'E', 'M', 'S'
    int stopBits = 0;
    bool raw = false; // no echo, no canonical input, no output processing
    bool softwareFlowControl = false;
    // 76800 baud, 8 data bits, no parity, 2 stop bits, raw.
    bool isMachineLine() const;
    std::string describe() const; // e.g. "76800 8N2 raw"
};

struct ByteRecord {
    enum class Direction { Received, Sent };
    Direction direction;
    uint8_t value;
    std::chrono::steady_clock::time_point time;
};

struct Event {
    enum class Kind {
        StatusQuery,   // 33
        SettingsBlock, // 120 .. 130, bytes holds all 19
        MovePacket,    // 7 bytes; inRun tells run packet or movement
        WorkEnd,       // 140
        GoHome,        // 56
        Unexpected,    // a byte that fits no sequence
        HangUp,        // the emulator closed the line on purpose
    };
    Kind kind;
    std::vector<uint8_t> bytes;
    bool inRun = false;
    // When the last byte of the event arrived.
    std::chrono::steady_clock::time_point time;
};

// A sequin the machine dropped: where the frame stood (0.01 mm from where
// it stood when the emulator started) and the unit that dropped it.
struct SequinDrop {
    int32_t x = 0;
    int32_t y = 0;
    int unit = 1;
    bool operator==(const SequinDrop&) const = default;
};

// What the emulator has seen and done so far. Read it through state() (a
// copy) or inside a waitFor predicate (under the emulator's lock).
struct SimState {
    std::vector<uint8_t> received;
    std::vector<uint8_t> sent;
    std::vector<ByteRecord> bytes;
    std::vector<Event> events;
    int statusQueries = 0;
    int settingsBlocks = 0;
    int movePackets = 0; // packets of runs
    int runPackets = 0;  // packets of the current or last run
    int movements = 0;   // go home and packets outside a run
    int workEnds = 0;
    int readyBytesSent = 0; // 27s
    // Time each 27 was written, in order.
    std::vector<std::chrono::steady_clock::time_point> readySentTimes;
    bool inRun = false;
    bool hungUp = false;
    // The machine's own state, kept from one transfer to the next: the unit
    // it is at (1 at the start of every transfer, the next one at each
    // colour-change packet of a run, 1 again after 10) and where the run
    // packets have brought the frame (the sum of their moves, 0.01 mm; the
    // movements outside a run are not counted). A plain packet of a run drops
    // a sequin where it lands; a colour-change or end packet drops none.
    int unit = 1;
    int32_t positionX = 0;
    int32_t positionY = 0;
    std::vector<SequinDrop> drops;
    // Number of times the program side opened the slave (seen as the end of
    // a period with no slave open).
    int slaveOpens = 0;
    // Times the program side went away (killed) leaving the line marked for
    // its exclusive use, and the emulator handed that use back.
    int exclusiveHandBacks = 0;
    std::optional<LineSettings> lastLineSettings;
};

class MachineSim {
public:
    MachineSim();
    explicit MachineSim(Options options);
    ~MachineSim();
    MachineSim(const MachineSim&) = delete;
    MachineSim& operator=(const MachineSim&) = delete;

    // Opens the pseudo-terminal and starts the emulator thread.
    bool start(std::string& error);
    // Stops the thread and closes the line; idempotent.
    void stop();

    const std::string& slavePath() const { return m_slavePath; }
    const Options& options() const { return m_options; }

    // Waits until `predicate` holds for the state or the timeout passes;
    // returns whether it held.
    bool waitFor(const std::function<bool(const SimState&)>& predicate,
                 std::chrono::milliseconds timeout);
    SimState state() const;
    std::vector<uint8_t> received() const;
    std::vector<Event> events() const;
    // Events of one kind, in order.
    std::vector<Event> events(Event::Kind kind) const;

    // The line settings of the pseudo-terminal now (read from the master).
    LineSettings lineSettings() const;

    // Forgets what was received and sent so far (counters and drops
    // included); the unit and the frame position stay, as on the machine.
    void clearRecord();

private:
    struct Impl;
    Options m_options;
    std::string m_slavePath;
    std::unique_ptr<Impl> m_impl;
};

enum class CommandLineAction { Run, Help, Version, Refused };

// Parses the emulator program's command line (getopt_long: --opt VALUE or
// --opt=VALUE) into options. Refused comes with `error` set; Help means
// --help was given.
CommandLineAction ParseCommandLine(int argc, char** argv, Options& options, std::string& error);
// The same for callers that only run the emulator: true for Run.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);
std::string UsageText();

} // namespace machinesim
