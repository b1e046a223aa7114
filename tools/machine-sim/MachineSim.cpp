/*
 * Emulates a sequin machine on the master side of a pseudo-terminal, so that a program can use the
 * slave side as its serial line. One thread runs a poll loop: bytes read go through a state
 * machine, and the replies it makes are queued by due time and sent at line speed or flat out.
 * What happened is gathered in one SimState under a mutex, which the public methods copy or wait
 * on. start() prepares everything before the thread begins, and stop() joins the thread before
 * anything is released.
 */
#include "machine-sim/MachineSim.h"

#include "machine-sim/LineSettingsProbe.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <random>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace machinesim {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes the PC sends. They are commands only where a message may begin: inside a packet or among
// the settings values the same numbers are plain data.
constexpr uint8_t STATUS_QUERY = 33;
constexpr uint8_t SETTINGS_BEGIN = 120;
constexpr uint8_t SETTINGS_END = 100;
constexpr uint8_t TRANSFER_START = 130;
constexpr uint8_t MOVE = 233;
constexpr uint8_t GO_HOME = 56;
constexpr uint8_t WORK_END = 140;
// Bytes the emulator answers with. Noise is drawn so that it avoids these five and cannot be taken
// for an answer.
constexpr uint8_t READY = 19;
constexpr uint8_t MISMATCH = 20;
constexpr uint8_t NEXT_MOVE = 27;
constexpr uint8_t STOPPED = 177;
constexpr uint8_t MOVE_DONE = 199;
// Both bits together mean the end of a transfer, and one of them is the colour change bit, so the
// end has to be tested before the colour change.
constexpr uint8_t END_FLAGS = 0x30;
constexpr uint8_t COLOUR_CHANGE_FLAG = 0x10;
constexpr uint8_t X_POSITIVE_FLAG = 0x80;
constexpr uint8_t Y_POSITIVE_FLAG = 0x40;
constexpr int UNIT_COUNT = 10;

// The MOVE byte, two bytes each for dx and dy, the flags, and a last byte that is only recorded
// with the event.
constexpr size_t PACKET_SIZE = 7;
constexpr size_t SETTINGS_VALUES = 16;

// One byte on a 76800-baud line with 8 data bits, no parity and 2 stop bits
// (start bit included): 11 bit times.
constexpr std::chrono::nanoseconds BYTE_TIME{11 * 1000000000LL / 76800};
// A pseudo-terminal delivers at once; on the machine line a reply can reach
// the PC no sooner than the command byte's and the reply byte's own line
// times after the PC sent the command.
constexpr std::chrono::nanoseconds REPLY_TURNAROUND = 2 * BYTE_TIME;
// While no program holds the slave open the master reports a hang-up at
// once; look again after this long instead of spinning.
constexpr std::chrono::milliseconds NO_SLAVE_RECHECK{5};
// Before a deliberate hang-up: bytes still queued in the pseudo-terminal are
// lost when the master closes.
constexpr std::chrono::milliseconds HANG_UP_GRACE{50};
// Flat out: how long the emulator keeps looking for the rest of a message
// before it sleeps again.
constexpr std::chrono::microseconds FLAT_OUT_MESSAGE_SPIN{500};

bool IsReplyCode(uint8_t b) {
    return b == READY || b == MISMATCH || b == NEXT_MOVE || b == STOPPED || b == MOVE_DONE;
}

// Descriptors of all processes (this one included) open on the device of
// `fd`, as fuser counts them: by the device number behind /proc/<pid>/fd/*.
int SlaveDescriptorCount(int fd) {
    // The comparison uses st_rdev, the number of the device itself; st_dev would only tell which
    // file system the node is on. A process whose fd folder cannot be opened is passed over and
    // not counted.
    struct stat device {};
    if (::fstat(fd, &device) != 0) {
        return 0;
    }
    int count = 0;
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) {
        return 0;
    }
    while (const struct dirent* process = ::readdir(processes)) {
        if (process->d_name[0] < '0' || process->d_name[0] > '9') {
            continue;
        }
        const std::string folder = std::string("/proc/") + process->d_name + "/fd";
        DIR* descriptors = ::opendir(folder.c_str());
        if (descriptors == nullptr) {
            continue;
        }
        while (const struct dirent* entry = ::readdir(descriptors)) {
            struct stat target {};
            // stat follows the /proc link to what is open behind it. A descriptor closed since the
            // folder was listed makes it fail and is left out.
            if (entry->d_name[0] != '.' &&
                ::stat((folder + "/" + entry->d_name).c_str(), &target) == 0 &&
                S_ISCHR(target.st_mode) && target.st_rdev == device.st_rdev) {
                ++count;
            }
        }
        ::closedir(descriptors);
    }
    ::closedir(processes);
    return count;
}

struct TimedByte {
    Clock::time_point due;
    uint8_t value;
};

} // namespace

// Software flow control is not part of the test; describe() shows it, so the log still tells when
// it was on.
bool LineSettings::isMachineLine() const {
    return valid && baudRate == 76800 && dataBits == 8 && parity == 'N' && stopBits == 2 && raw;
}

// A line at 76800 baud with 8 data bits, no parity and 2 stop bits reads "76800 8N2 raw", with
// "xon/xoff" behind it when that is on.
std::string LineSettings::describe() const {
    if (!valid) {
        return "unknown";
    }
    std::string text = std::to_string(baudRate) + " " + std::to_string(dataBits) + parity +
                       std::to_string(stopBits);
    text += raw ? " raw" : " not raw";
    if (softwareFlowControl) {
        text += " xon/xoff";
    }
    return text;
}

// Holds what lives from start() to stop(). The emulator thread runs run() and the handlers; the
// query methods of MachineSim touch only state and, for the line settings, masterFd, both under
// the mutex.
struct MachineSim::Impl {
    // A settings block leads from Idle through SettingsValues, SettingsEnd and TransferStart to
    // Run. A packet with the end flags leads to RunEnd, where the next byte is treated as in Idle.
    // Collecting a packet is a separate flag and not a phase, because packets come both in a run
    // and outside one.
    enum class Phase { Idle, SettingsValues, SettingsEnd, TransferStart, Run, RunEnd };

    explicit Impl(const Options& o) : options(o), rng(o.noiseSeed) {}
    // Whatever start() got so far is released here, on every path: a start
    // that fails half-way and a stop alike. The thread has ended by now.
    ~Impl() {
        closeSlaveWatch();
        if (masterFd >= 0) {
            ::close(masterFd);
        }
        if (stopFd >= 0) {
            ::close(stopFd);
        }
        if (log != nullptr) {
            std::fclose(log);
        }
        if (linkMade) {
            ::unlink(options.linkPath.c_str());
        }
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Refers to the m_options of the MachineSim, which must outlive this object; the stop() in its
    // destructor sees to that.
    const Options& options;
    int masterFd = -1;
    int stopFd = -1;
    // The emulator's own descriptor of the slave side, opened before any
    // program can take the line exclusively: through it the exclusive flag
    // that a killed program left behind is handed back. While it is open the
    // master never reports a hang-up, so the program side's opens and closes
    // are followed by an inotify watch on the slave's node instead.
    int slaveFd = -1;
    int watchFd = -1;
    // Opens less closes of the slave, as inotify reports them. It decides when the program side
    // has come and when it has gone.
    int programDescriptors = 0;
    bool linkMade = false;
    std::thread thread;
    std::FILE* log = nullptr;
    Clock::time_point startTime = Clock::now();

    // Guards state. processByte and the handlers it calls run with it already held, so they must
    // not lock it again.
    mutable std::mutex mutex;
    std::condition_variable changed;
    SimState state;

    // Owned by the emulator thread.
    Phase phase = Phase::Idle;
    // Bytes of the message being received, its first byte included. Packets and settings blocks
    // can share it because only one of them is under way at a time.
    std::vector<uint8_t> collecting;
    bool collectingPacket = false;
    // Replies not yet written, ordered by due time, so the front is the next one to go.
    std::deque<TimedByte> output;
    // When the last byte sent is off the line. Unless flatOut is set, no reply goes out sooner.
    Clock::time_point lineFreeAt = Clock::now();
    // When the latest movement ends. A movement asked for earlier than that starts from here, so
    // movements queue up and do not overlap.
    Clock::time_point movementEndsAt = Clock::now();
    bool slaveOpen = false;
    bool settingsCaptured = false;
    bool hangUpPending = false;
    Clock::time_point lastByteAt;
    Clock::time_point hangUpAt;
    std::mt19937 rng;

    void run();
    // A run by itself does not count: between two of its packets nothing is half received.
    bool messageIncomplete() const {
        return collectingPacket || phase == Phase::SettingsValues || phase == Phase::SettingsEnd ||
               phase == Phase::TransferStart;
    }
    void processByte(uint8_t b, Clock::time_point when);
    void processIdle(uint8_t b, Clock::time_point when);
    void finishPacket(Clock::time_point when);
    void schedule(uint8_t b, Clock::time_point when);
    void reply(uint8_t b, Clock::time_point when);
    void sendDue();
    void addEvent(Event::Kind kind, std::vector<uint8_t> bytes, bool inRun, Clock::time_point when);
    void logLine(const char* text);
    // The unit and the frame position, with why they are logged now. Noted
    // while the bytes are taken and written after their own lines.
    void logPosition(const char* why);
    void writeNotes();
    std::vector<std::string> notes;
    void workRunPacket(uint8_t flags, int dx, int dy);
    void logByte(const char* direction, uint8_t b, Clock::time_point when);
    void flushLog() {
        if (log != nullptr) {
            std::fflush(log);
        }
    }
    void noteSlaveOpened();
    void noteSlaveClosed();
    void dropIncompleteMessage();
    void hangUp();
    bool watchingSlave() const { return watchFd >= 0; }
    bool openSlaveWatch(const char* slaveName);
    void closeSlaveWatch();
    void readSlaveEvents();
    void readMaster();
    void handBackExclusiveUse();
};

bool MachineSim::Impl::openSlaveWatch(const char* slaveName) {
    // The slave is opened before the watch is set, so the emulator's own open raises no event and
    // programDescriptors starts from zero. If one of the steps fails, both descriptors are closed
    // again and run() relies on the master's hang-up reports instead.
    slaveFd = ::open(slaveName, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    watchFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (slaveFd < 0 || watchFd < 0 ||
        ::inotify_add_watch(watchFd, slaveName, IN_OPEN | IN_CLOSE) < 0) {
        closeSlaveWatch();
        return false;
    }
    return true;
}

void MachineSim::Impl::closeSlaveWatch() {
    if (watchFd >= 0) {
        ::close(watchFd);
        watchFd = -1;
    }
    if (slaveFd >= 0) {
        ::close(slaveFd);
        slaveFd = -1;
    }
}

// The program side has closed its last descriptor of the line. A program
// that was killed could not clear the exclusive flag it set, and the kernel
// keeps it while the master is open: every later open would be refused.
void MachineSim::Impl::handBackExclusiveUse() {
    int exclusive = 0;
    if (slaveFd < 0 || ::ioctl(slaveFd, TIOCGEXCL, &exclusive) != 0 || exclusive == 0) {
        return;
    }
    // The events lag behind: a program may have opened the line again and
    // taken it anew by now. Only a flag that nobody but the emulator holds
    // open is handed back.
    if (SlaveDescriptorCount(slaveFd) > 1 || ::ioctl(slaveFd, TIOCNXCL) != 0) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++state.exclusiveHandBacks;
    }
    logLine("the program side ended without handing back its exclusive use: handed back");
    changed.notify_all();
}

void MachineSim::Impl::readSlaveEvents() {
    // The kernel fills the buffer with whole records of varying length. The alignment makes the
    // cast below valid, and each step adds event->len for a name that may follow the record.
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(watchFd, buffer, sizeof buffer);
        if (n <= 0) {
            return;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            if (event->mask & IN_OPEN) {
                // Only the first open and the last close are passed on. With two opens the count
                // goes 1, 2, and the closes take it to 1 and then 0, where noteSlaveClosed is
                // called.
                if (programDescriptors++ == 0 && !slaveOpen) {
                    noteSlaveOpened();
                }
            } else if (event->mask & IN_CLOSE) {
                // A close that comes when nothing is counted as open is ignored, so the count
                // cannot fall below zero.
                if (programDescriptors > 0 && --programDescriptors == 0) {
                    noteSlaveClosed();
                    handBackExclusiveUse();
                }
            }
        }
    }
}

// These lines are flushed at once; the byte lines of logByte wait for their caller's flushLog,
// once for a whole batch.
void MachineSim::Impl::logLine(const char* text) {
    if (log != nullptr) {
        double seconds = std::chrono::duration<double>(Clock::now() - startTime).count();
        std::fprintf(log, "%.6f # %s\n", seconds, text);
        std::fflush(log);
    }
}

void MachineSim::Impl::logPosition(const char* why) {
    char text[160];
    // Reads state, so the caller must hold the mutex. The text only goes into notes here and
    // reaches the file through writeNotes.
    std::snprintf(text, sizeof text, "%s: unit %d, frame at x %ld y %ld", why, state.unit,
                  static_cast<long>(state.positionX), static_cast<long>(state.positionY));
    notes.emplace_back(text);
}

void MachineSim::Impl::writeNotes() {
    for (const std::string& note : notes) {
        logLine(note.c_str());
    }
    notes.clear();
}

// A packet of a run is worked: the frame moves by it; a colour change moves
// on to the next unit, a plain packet drops a sequin where it lands.
void MachineSim::Impl::workRunPacket(uint8_t flags, int dx, int dy) {
    // dx and dy carry no sign, and a clear flag means the negative direction. From x 100, a dx of
    // 5 leads to 105 with X_POSITIVE_FLAG set and to 95 without it.
    state.positionX += (flags & X_POSITIVE_FLAG) ? dx : -dx;
    state.positionY += (flags & Y_POSITIVE_FLAG) ? dy : -dy;
    if ((flags & END_FLAGS) == END_FLAGS) {
        // The end packet has moved the frame like the others, but it drops no sequin and leaves
        // the unit alone.
        return;
    }
    if (flags & COLOUR_CHANGE_FLAG) {
        // Units run from 1 to 10 and wrap round: 3 becomes 4, and 10 becomes 10 % 10 + 1, which is
        // 1.
        state.unit = state.unit % UNIT_COUNT + 1;
        logPosition("colour change");
        return;
    }
    state.drops.push_back(SequinDrop{state.positionX, state.positionY, state.unit});
}

void MachineSim::Impl::logByte(const char* direction, uint8_t b, Clock::time_point when) {
    if (log != nullptr) {
        double seconds = std::chrono::duration<double>(when - startTime).count();
        std::fprintf(log, "%.6f %s 0x%02X %3u\n", seconds, direction, b, b);
    }
}

void MachineSim::Impl::addEvent(Event::Kind kind, std::vector<uint8_t> bytes, bool inRun,
                                Clock::time_point when) {
    state.events.push_back(Event{kind, std::move(bytes), inRun, when});
}

void MachineSim::Impl::schedule(uint8_t b, Clock::time_point when) {
    // Kept in order of due time; bytes due at the same time keep their order.
    auto at = std::upper_bound(output.begin(), output.end(), when,
                               [](Clock::time_point t, const TimedByte& x) { return t < x.due; });
    output.insert(at, TimedByte{when, b});
}

void MachineSim::Impl::reply(uint8_t b, Clock::time_point when) {
    if (!options.flatOut) {
        when += std::chrono::duration_cast<Clock::duration>(REPLY_TURNAROUND);
    }
    schedule(b, when);
    if (options.noise) {
        // One to three noise bytes take the reply's own due time and so queue up behind it. The
        // generator is seeded from the options: the same seed and the same replies give the same
        // noise.
        std::uniform_int_distribution<int> count(1, 3);
        std::uniform_int_distribution<int> value(0, 255);
        for (int n = count(rng); n > 0; --n) {
            uint8_t noise;
            do {
                noise = static_cast<uint8_t>(value(rng));
            } while (IsReplyCode(noise));
            schedule(noise, when);
        }
    }
}

// Takes a byte as the start of a new message. Settings blocks and packets are only begun here and
// are completed through processByte; the other commands are whole with this one byte.
void MachineSim::Impl::processIdle(uint8_t b, Clock::time_point when) {
    switch (b) {
    case STATUS_QUERY:
        ++state.statusQueries;
        addEvent(Event::Kind::StatusQuery, {b}, false, when);
        if (options.status == StatusReply::Ready) {
            reply(READY, when);
        } else if (options.status == StatusReply::Mismatch) {
            reply(MISMATCH, when);
        }
        break;
    case SETTINGS_BEGIN:
        phase = Phase::SettingsValues;
        collecting = {b};
        break;
    case MOVE:
        collectingPacket = true;
        collecting = {b};
        break;
    case GO_HOME: {
        ++state.movements;
        addEvent(Event::Kind::GoHome, {b}, false, when);
        // Homing begins when the movements before it are done. Two GO_HOME bytes arriving together
        // with a homeDelay of 2 s end at 2 s and at 4 s.
        movementEndsAt = std::max(movementEndsAt, when) + options.homeDelay;
        if (!options.noAck) {
            // The movement has been counted already, so stopOnMovement counts from one: with 2,
            // the second movement is answered with STOPPED and the third again with MOVE_DONE.
            reply(state.movements == options.stopOnMovement ? STOPPED : MOVE_DONE, movementEndsAt);
        }
        break;
    }
    case WORK_END:
        ++state.workEnds;
        addEvent(Event::Kind::WorkEnd, {b}, false, when);
        break;
    default:
        addEvent(Event::Kind::Unexpected, {b}, false, when);
        break;
    }
}

void MachineSim::Impl::finishPacket(Clock::time_point when) {
    collectingPacket = false;
    // The bytes are taken out first, so that collecting is empty for the next message whichever
    // return is taken below.
    std::vector<uint8_t> packet = std::move(collecting);
    collecting.clear();
    const bool inRun = phase == Phase::Run;
    const uint8_t flags = packet[5];
    // The low byte comes first: 0x2C followed by 0x01 is 44 + 256, which is 300.
    const int dx = packet[1] | (packet[2] << 8);
    const int dy = packet[3] | (packet[4] << 8);
    addEvent(Event::Kind::MovePacket, packet, inRun, when);
    if (!inRun) {
        ++state.movements;
        // The longer axis sets the time. With dx 300 and dy 40 the movement takes ackDelayBase
        // plus 300 times ackDelayPerUnit.
        const auto length =
            std::chrono::duration_cast<Clock::duration>(options.ackDelayPerUnit * std::max(dx, dy));
        movementEndsAt = std::max(movementEndsAt, when) + options.ackDelayBase + length;
        if (!options.noAck) {
            reply(state.movements == options.stopOnMovement ? STOPPED : MOVE_DONE, movementEndsAt);
        }
        return;
    }
    ++state.movePackets;
    ++state.runPackets;
    workRunPacket(flags, dx, dy);
    // With hangUpAfter at 3 the third packet is still worked, but it gets no NEXT_MOVE, and the
    // line goes down after the grace.
    if (options.hangUpAfter >= 0 && state.runPackets >= options.hangUpAfter) {
        // Packets that keep coming during the grace do not put it off.
        if (!hangUpPending) {
            hangUpPending = true;
            hangUpAt = when + HANG_UP_GRACE;
        }
        return;
    }
    if ((flags & END_FLAGS) == END_FLAGS) {
        phase = Phase::RunEnd;
        state.inRun = false;
        logPosition("end of transfer");
        return;
    }
    // The transfer start has sent one NEXT_MOVE already. With stopReadyAfter at 3 the PC gets
    // three in a run: that one and those after packets 1 and 2. After packet 3 it is left waiting.
    if (options.stopReadyAfter < 0 || state.runPackets < options.stopReadyAfter) {
        reply(NEXT_MOVE, when + options.runMoveTime);
    }
}

// Called by readMaster with the mutex held. A packet under way takes its bytes before the phase is
// looked at, since its data may equal any command code.
void MachineSim::Impl::processByte(uint8_t b, Clock::time_point when) {
    if (collectingPacket) {
        collecting.push_back(b);
        if (collecting.size() == PACKET_SIZE) {
            finishPacket(when);
        }
        return;
    }
    switch (phase) {
    case Phase::Idle:
        processIdle(b, when);
        return;
    case Phase::SettingsValues:
        collecting.push_back(b);
        // The 1 is the SETTINGS_BEGIN byte, so the values are in at 17 bytes and the whole block
        // has 19. Values are counted and not looked at: one that equals SETTINGS_END does not end
        // the block early.
        if (collecting.size() == 1 + SETTINGS_VALUES) {
            phase = Phase::SettingsEnd;
        }
        return;
    case Phase::SettingsEnd:
    case Phase::TransferStart: {
        const uint8_t expected = phase == Phase::SettingsEnd ? SETTINGS_END : TRANSFER_START;
        if (b != expected) {
            // The broken block is recorded without this byte, which is then taken as a new
            // command, so a PC that starts over is understood at once.
            addEvent(Event::Kind::Unexpected, collecting, false, when);
            collecting.clear();
            phase = Phase::Idle;
            processIdle(b, when);
            return;
        }
        collecting.push_back(b);
        if (phase == Phase::SettingsEnd) {
            phase = Phase::TransferStart;
            return;
        }
        ++state.settingsBlocks;
        addEvent(Event::Kind::SettingsBlock, collecting, false, when);
        collecting.clear();
        phase = Phase::Run;
        state.inRun = true;
        // Packets are counted for each run and the unit starts again at 1, while the frame stays
        // at the position it had.
        state.runPackets = 0;
        state.unit = 1;
        logPosition("transfer start");
        if (options.hangUpAfter == 0) {
            hangUpPending = true;
            hangUpAt = when + HANG_UP_GRACE;
        } else if (options.stopReadyAfter != 0) {
            reply(NEXT_MOVE, when);
        }
        return;
    }
    case Phase::Run:
        if (b == MOVE) {
            collectingPacket = true;
            collecting = {b};
            return;
        }
        // Anything else at a packet boundary: the PC has given the run up.
        phase = Phase::Idle;
        state.inRun = false;
        logPosition("transfer given up");
        processIdle(b, when);
        return;
    case Phase::RunEnd:
        phase = Phase::Idle;
        processIdle(b, when);
        return;
    }
}

void MachineSim::Impl::sendDue() {
    while (!output.empty() && masterFd >= 0) {
        Clock::time_point now = Clock::now();
        // At line speed a byte waits for its own due time and for the byte before it to be off the
        // line. Flat out only the due time counts.
        const Clock::time_point slot =
            options.flatOut ? output.front().due : std::max(output.front().due, lineFreeAt);
        if (slot > now) {
            return;
        }
        uint8_t buffer[64];
        size_t count = 0;
        // Flat out, up to 64 bytes that are due go out in one write. At line speed one byte goes,
        // and the loop works out the next slot afresh.
        if (options.flatOut) {
            while (count < sizeof buffer && !output.empty() && output.front().due <= now) {
                buffer[count++] = output.front().value;
                output.pop_front();
            }
        } else {
            buffer[count++] = output.front().value;
            output.pop_front();
        }
        const Clock::time_point sentAt = Clock::now();
        {
            // The bytes are recorded before they are written, so the program's reaction to a byte
            // cannot get into the record ahead of the byte itself.
            std::lock_guard<std::mutex> lock(mutex);
            for (size_t i = 0; i < count; ++i) {
                state.sent.push_back(buffer[i]);
                state.bytes.push_back(ByteRecord{ByteRecord::Direction::Sent, buffer[i], sentAt});
                if (buffer[i] == NEXT_MOVE) {
                    ++state.readyBytesSent;
                    state.readySentTimes.push_back(sentAt);
                }
            }
        }
        size_t done = 0;
        while (done < count) {
            ssize_t n = ::write(masterFd, buffer + done, count - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                struct pollfd p {
                    masterFd, POLLOUT, 0
                };
                // The pseudo-terminal takes no more for now. Room is waited for up to 100 ms, and
                // if none comes the rest of this batch is given up.
                if (::poll(&p, 1, 100) <= 0) {
                    break;
                }
            } else {
                break;
            }
        }
        for (size_t i = 0; i < count; ++i) {
            logByte("TX", buffer[i], sentAt);
        }
        flushLog();
        // A byte takes about 143 microseconds, so at line speed two replies due at the same moment
        // leave about that far apart.
        lineFreeAt = std::max(lineFreeAt, sentAt) + BYTE_TIME * count;
        changed.notify_all();
    }
}

void MachineSim::Impl::noteSlaveOpened() {
    slaveOpen = true;
    settingsCaptured = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++state.slaveOpens;
    }
    logLine("program side opened the line");
    changed.notify_all();
}

void MachineSim::Impl::noteSlaveClosed() {
    // Without the watch, run() comes here again at each recheck while nobody has the line open.
    // This test keeps the log line and the dropping to the first time.
    if (slaveOpen) {
        slaveOpen = false;
        logLine("program side closed the line");
        dropIncompleteMessage();
        if (phase == Phase::Run) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                logPosition("transfer cut off");
            }
            writeNotes();
        }
    }
    // Replies meant for the program that has left must not reach the next one, and a hang-up
    // planned for it is called off.
    output.clear();
    hangUpPending = false;
}

// The program closed the line in the middle of a packet or a settings block
// (its close discards what it had not yet delivered): the rest will never
// come, and the next open starts with a fresh command.
void MachineSim::Impl::dropIncompleteMessage() {
    if (!messageIncomplete()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        addEvent(Event::Kind::Unexpected, collecting, phase == Phase::Run, Clock::now());
    }
    collecting.clear();
    collectingPacket = false;
    // A run keeps its phase and loses only the half packet, so the next byte is judged as at a
    // packet boundary.
    if (phase != Phase::Run) {
        phase = Phase::Idle;
    }
    logLine("incomplete message dropped");
    changed.notify_all();
}

void MachineSim::Impl::hangUp() {
    // What is due by now still goes out; replies due later are discarded with the line.
    sendDue();
    output.clear();
    if (phase == Phase::Run) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            logPosition("transfer cut off");
        }
        writeNotes();
    }
    logLine("hang-up");
    {
        // lineSettings() reads masterFd from other threads under this mutex. Closing it and
        // setting it to -1 have to be one step for them, or they could query a closed descriptor.
        std::lock_guard<std::mutex> lock(mutex);
        ::close(masterFd);
        masterFd = -1;
        closeSlaveWatch();
        state.hungUp = true;
        state.inRun = false;
        state.events.push_back(Event{Event::Kind::HangUp, {}, false, Clock::now()});
    }
    changed.notify_all();
}

void MachineSim::Impl::readMaster() {
    uint8_t chunk[512];
    for (;;) {
        // The master is non-blocking, so the loop ends when everything that has arrived is read.
        ssize_t n = ::read(masterFd, chunk, sizeof chunk);
        if (n <= 0) {
            return;
        }
        if (!slaveOpen && !watchingSlave()) {
            noteSlaveOpened();
        }
        const Clock::time_point when = Clock::now();
        lastByteAt = when;
        std::optional<LineSettings> captured;
        // The settings are read once for each open, and only with the first bytes: at the open
        // itself the program may not have set the line yet.
        if (!settingsCaptured) {
            captured = ReadLineSettings(masterFd);
            settingsCaptured = true;
            std::string text = "line settings " + captured->describe();
            if (!captured->isMachineLine()) {
                text += " (the machine runs 76800 8N2 raw)";
            }
            logLine(text.c_str());
        }
        {
            // The lock covers the whole chunk, so a waiting thread sees either none of its effects
            // or all of them.
            std::lock_guard<std::mutex> lock(mutex);
            if (captured) {
                state.lastLineSettings = captured;
            }
            for (ssize_t i = 0; i < n; ++i) {
                state.received.push_back(chunk[i]);
                state.bytes.push_back(ByteRecord{ByteRecord::Direction::Received, chunk[i], when});
                processByte(chunk[i], when);
            }
        }
        for (ssize_t i = 0; i < n; ++i) {
            logByte("RX", chunk[i], when);
        }
        writeNotes();
        flushLog();
        changed.notify_all();
    }
}

void MachineSim::Impl::run() {
    for (;;) {
        if (masterFd < 0) {
            // After a hang-up only a stop request remains.
            struct pollfd p {
                stopFd, POLLIN, 0
            };
            ::poll(&p, 1, -1);
            return;
        }
        // The maximum stands for nothing planned: ppoll then gets no timeout and sleeps until a
        // descriptor wakes it.
        Clock::time_point wakeAt = Clock::time_point::max();
        if (!output.empty()) {
            wakeAt =
                options.flatOut ? output.front().due : std::max(output.front().due, lineFreeAt);
        }
        if (hangUpPending) {
            wakeAt = std::min(wakeAt, hangUpAt);
        }
        // Flat out, the rest of a message that has begun is read as soon as
        // it is there, as a controller polling its UART would.
        if (options.flatOut && messageIncomplete() &&
            Clock::now() - lastByteAt < FLAT_OUT_MESSAGE_SPIN) {
            wakeAt = Clock::now();
        }
        struct pollfd fds[3] = {{stopFd, POLLIN, 0}, {masterFd, POLLIN, 0}, {watchFd, POLLIN, 0}};
        struct timespec timeout {};
        struct timespec* timeoutPtr = nullptr;
        if (wakeAt != Clock::time_point::max()) {
            auto wait = std::max(wakeAt - Clock::now(), Clock::duration::zero());
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
            timeout.tv_sec = ns / 1000000000;
            timeout.tv_nsec = ns % 1000000000;
            timeoutPtr = &timeout;
        }
        // ppoll takes its timeout in nanoseconds; the whole milliseconds of poll would be too
        // coarse for bytes 143 microseconds apart.
        int ready = ::ppoll(fds, watchingSlave() ? 3 : 2, timeoutPtr, nullptr);
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if (fds[0].revents & POLLIN) {
            return;
        }
        // Opens are noted before the bytes are read, so that the first bytes of a new program find
        // settingsCaptured cleared.
        if (watchingSlave() && (fds[2].revents & POLLIN)) {
            readSlaveEvents();
        }
        if (masterFd >= 0 && (fds[1].revents & POLLIN)) {
            readMaster();
        } else if (fds[1].revents & (POLLHUP | POLLERR)) {
            // No program holds the slave open.
            noteSlaveClosed();
            struct pollfd p {
                stopFd, POLLIN, 0
            };
            if (::poll(&p, 1, static_cast<int>(NO_SLAVE_RECHECK.count())) > 0) {
                return;
            }
            continue;
        } else if (fds[1].revents & POLLNVAL) {
            return;
        }
        // Without the watch, a master that reports no hang-up is the sign that a program has
        // opened the line.
        if (!slaveOpen && !watchingSlave() && !(fds[1].revents & (POLLHUP | POLLERR))) {
            noteSlaveOpened();
        }
        sendDue();
        if (hangUpPending && Clock::now() >= hangUpAt) {
            hangUpPending = false;
            hangUp();
        }
    }
}

MachineSim::MachineSim() : MachineSim(Options{}) {}

MachineSim::MachineSim(Options options) : m_options(std::move(options)) {}

MachineSim::~MachineSim() {
    stop();
}

// Works on a local Impl and hands it to m_impl only when everything is in place. A return on
// failure therefore releases what was acquired, leaves the emulator stopped and gives the reason
// in error.
bool MachineSim::start(std::string& error) {
    if (m_impl) {
        error = "the emulator is already running";
        return false;
    }
    auto impl = std::make_unique<Impl>(m_options);
    const auto fail = [&error](const std::string& what) {
        // The text is made from errno before the return destroys impl, whose own system calls
        // could change it.
        error = what + ": " + std::strerror(errno);
        return false;
    };
    impl->masterFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (impl->masterFd < 0) {
        return fail("cannot open a pseudo-terminal");
    }
    char name[128];
    if (::grantpt(impl->masterFd) != 0 || ::unlockpt(impl->masterFd) != 0 ||
        ::ptsname_r(impl->masterFd, name, sizeof name) != 0) {
        return fail("cannot prepare the pseudo-terminal");
    }
    ::fcntl(impl->masterFd, F_SETFL, ::fcntl(impl->masterFd, F_GETFL) | O_NONBLOCK);
    const bool handsBack = impl->openSlaveWatch(name);
    impl->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl->stopFd < 0) {
        return fail("cannot create the stop event");
    }
    if (!m_options.logPath.empty()) {
        impl->log = std::fopen(m_options.logPath.c_str(), "w");
        if (impl->log == nullptr) {
            return fail("cannot write the log " + m_options.logPath);
        }
    }
    if (!m_options.linkPath.empty()) {
        ::unlink(m_options.linkPath.c_str());
        // A name already at this path was removed just before, because symlink refuses an existing
        // one. linkMade is set only after success, so that the destructor removes only a link made
        // here.
        if (::symlink(name, m_options.linkPath.c_str()) != 0) {
            return fail("cannot make the link " + m_options.linkPath);
        }
        impl->linkMade = true;
    }
    m_slavePath = name;
    impl->logLine(("emulator on " + m_slavePath).c_str());
    if (!handsBack) {
        impl->logLine("cannot watch the slave side: a killed program's exclusive use of the "
                      "line is not handed back");
    }
    // The thread keeps the plain pointer, which stays good when the unique_ptr is moved into
    // m_impl: the Impl itself does not move.
    impl->thread = std::thread([running = impl.get()] {
        pthread_setname_np(pthread_self(), "machine-sim");
        running->run();
    });
    m_impl = std::move(impl);
    return true;
}

void MachineSim::stop() {
    if (!m_impl) {
        return;
    }
    // A write to the eventfd wakes the thread from its polls, also from the wait after a hang-up.
    // The join has to come before the reset, which closes the descriptors the thread uses. The
    // record goes with them, and the queries then return empty results.
    uint64_t one = 1;
    ssize_t n = ::write(m_impl->stopFd, &one, sizeof one);
    (void)n;
    m_impl->thread.join();
    m_impl.reset();
}

bool MachineSim::waitFor(const std::function<bool(const SimState&)>& predicate,
                         std::chrono::milliseconds timeout) {
    if (!m_impl) {
        return false;
    }
    // The predicate runs with the mutex held, so it must look only at the state it is given:
    // calling state() or events() from it would lock the same mutex twice. On a timeout the result
    // is what the predicate says at that moment.
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->changed.wait_for(lock, timeout, [&] { return predicate(m_impl->state); });
}

SimState MachineSim::state() const {
    if (!m_impl) {
        return {};
    }
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->state;
}

std::vector<uint8_t> MachineSim::received() const {
    if (!m_impl) {
        return {};
    }
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->state.received;
}

std::vector<Event> MachineSim::events() const {
    if (!m_impl) {
        return {};
    }
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->state.events;
}

// Filters a copy, so the mutex is not held while the events are picked out.
std::vector<Event> MachineSim::events(Event::Kind kind) const {
    std::vector<Event> all = events();
    std::vector<Event> picked;
    std::copy_if(all.begin(), all.end(), std::back_inserter(picked),
                 [kind](const Event& e) { return e.kind == kind; });
    return picked;
}

LineSettings MachineSim::lineSettings() const {
    if (!m_impl) {
        return {};
    }
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Asks the line as it is now, unlike lastLineSettings, which keeps what was found with the
    // first bytes after an open. After a hang-up masterFd is -1, and the result comes back without
    // valid being set.
    return ReadLineSettings(m_impl->masterFd);
}

void MachineSim::clearRecord() {
    if (!m_impl) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // What describes the machine now is kept, and the record of the past goes. The counters start
    // again from zero, movements among them, so stopOnMovement counts from here.
    SimState kept;
    kept.inRun = m_impl->state.inRun;
    kept.hungUp = m_impl->state.hungUp;
    kept.unit = m_impl->state.unit;
    kept.positionX = m_impl->state.positionX;
    kept.positionY = m_impl->state.positionY;
    m_impl->state = std::move(kept);
}

} // namespace machinesim
