#include "run/ResumePoint.h"

#include "link/MovePacket.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Load compares this line exactly, so changing its text makes the files already on disk read as no
// point.
constexpr const char* RESUME_FILE_HEADER = "tessaro resume point 1";
constexpr const char* RESUME_FILE_END = "end";
constexpr const char* RESUME_FILE_SUFFIX = ".resume";
constexpr off_t RESUME_MOVE_LIST_START = 512;
// A point file is a few lines; anything larger is not one of ours.
constexpr std::size_t RESUME_FILE_MAX = 64 * 1024;

// The machine line: 76800 baud, a start bit, eight data bits, two stop bits.
constexpr std::int64_t LINE_BITS_PER_SECOND = 76800;
constexpr std::int64_t LINE_BITS_PER_BYTE = 11;
// A point written while the run goes may be read after the program died up
// to one write interval later, plus the caller's note cadence and a change
// of pace: the pace seen is taken with this much to spare (in quarters).
constexpr std::int64_t PACE_MARGIN_QUARTERS = 5;

struct StopName {
    ResumeStop stop;
    const char* name;
};
constexpr StopName STOP_NAMES[] = {
    {ResumeStop::None, "none"},     {ResumeStop::Stall, "stall"}, {ResumeStop::LineLost, "line"},
    {ResumeStop::Signal, "signal"}, {ResumeStop::Abort, "abort"},
};

// The standard 64-bit FNV-1a constants. File names and stored move list hashes both depend on
// them, so other values would orphan the points already saved.
constexpr std::uint64_t FNV_OFFSET = 14695981039346656037ull;
constexpr std::uint64_t FNV_PRIME = 1099511628211ull;

// Takes the running hash and returns it advanced, so a file hashed in several reads gives the same
// value as in one, wherever the reads split.
std::uint64_t Fnv1a(std::uint64_t hash, const unsigned char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= FNV_PRIME;
    }
    return hash;
}

// The path in one line: '%' and the line break written as %25 and %0A.
std::string EncodePath(const std::string& path) {
    std::string out;
    for (const char c : path) {
        // The percent sign must be escaped too, or a path that really contains "%0A" would come
        // back with a line break: "a%0Ab" is stored as "a%250Ab".
        if (c == '%')
            out += "%25";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

bool DecodePath(const std::string& text, std::string& path) {
    path.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            path += text[i];
            continue;
        }
        // At a '%' in last place this is an empty string, not an out-of-range error, because i + 1
        // is then exactly the size; the text is refused below.
        const std::string code = text.substr(i + 1, 2);
        if (code == "25")
            path += '%';
        else if (code == "0A")
            path += '\n';
        else
            return false;
        i += 2;
    }
    return true;
}

bool ParseWhole(const std::string& text, std::int64_t& value) {
    // Eighteen characters hold at most 999999999999999999, which fits 64 bits, so the sum below
    // cannot overflow. A minus sign uses up one of the eighteen.
    if (text.empty() || text.size() > 18)
        return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        magnitude = magnitude * 10 + (text[i] - '0');
    }
    value = text[0] == '-' ? -magnitude : magnitude;
    return true;
}

// Opened without blocking and read only when it is a regular file: a pipe
// or a device at the point's path would hold the window at SEND.
bool ReadSmallFile(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    text.clear();
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > RESUME_FILE_MAX) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    return ok;
}

// A write may take only part of the text, so it goes on from `done` until everything is out; a
// write that takes nothing counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

} // namespace

DesignResult MakeResumeKey(const std::string& path, int fd, ResumeKey& key) {
    key = ResumeKey{};
    char resolved[PATH_MAX];
    // Resolving links gives one key to a design opened under different names. When that fails, the
    // path is only made absolute and tidied as text, and failing that too, used as given.
    if (::realpath(path.c_str(), resolved) != nullptr) {
        key.path = resolved;
    } else {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(path, error);
        key.path = error ? path : absolute.lexically_normal().string();
    }
    std::uint64_t hash = FNV_OFFSET;
    unsigned char buffer[64 * 1024];
    for (off_t offset = RESUME_MOVE_LIST_START;;) {
        // Reads at an explicit offset, which is what leaves the caller's file position alone. A
        // file with nothing past the start offset still succeeds, with the bare starting hash.
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return DesignResult::Fail(std::string("cannot read the design: ") +
                                      std::strerror(errno));
        if (got == 0)
            break;
        hash = Fnv1a(hash, buffer, static_cast<std::size_t>(got));
        offset += got;
    }
    key.moveListHash = hash;
    return DesignResult::Ok();
}

std::int32_t LinePacketsPerWriteInterval() {
    const std::int64_t bitsPerPacket =
        static_cast<std::int64_t>(std::tuple_size_v<MovePacket>) * LINE_BITS_PER_BYTE;
    return static_cast<std::int32_t>(LINE_BITS_PER_SECOND * RESUME_WRITE_INTERVAL.count() /
                                     (1000 * bitsPerPacket));
}

std::int32_t ResumePoint::ProposedResumeAfter() const {
    // The end packet is number M + 1, so with M = 10 a confirmed 11 proposes 10. The inner max
    // keeps the upper bound from falling below 0, which clamp does not allow.
    return std::clamp(lastConfirmed, 0, std::max(sequinCount, 0));
}

std::int32_t ResumePoint::UncertainSequins() const {
    const std::int32_t after = ProposedResumeAfter();
    const std::int64_t beyond =
        mayHaveGoneOut >= 0 ? mayHaveGoneOut : LinePacketsPerWriteInterval();
    const std::int64_t uncertain = static_cast<std::int64_t>(lastSent) - after + beyond;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(uncertain, 0, std::max(sequinCount, 0) - after));
}

std::string DefaultResumeFolder() {
    // An XDG variable that is not an absolute path is to be ignored.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::string(xdg) + "/tessaro";
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return std::string(home) + "/.local/state/tessaro";
    std::error_code error;
    return (std::filesystem::current_path(error) / ".local/state/tessaro").string();
}

ResumeStore::ResumeStore(std::string folder) : m_folder(std::move(folder)) {}

// Sixteen hex digits of the path's hash, so any path gives a valid file name of fixed length. Two
// paths could share a name; Load therefore compares the path stored inside as well.
std::string ResumeStore::FileFor(const std::string& path) const {
    const std::uint64_t hash =
        Fnv1a(FNV_OFFSET, reinterpret_cast<const unsigned char*>(path.data()), path.size());
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return m_folder + "/" + name + RESUME_FILE_SUFFIX;
}

std::optional<ResumePoint> ResumeStore::Load(const ResumeKey& key) const {
    std::string text;
    if (!ReadSmallFile(FileFor(key.path), text))
        return std::nullopt;
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != RESUME_FILE_HEADER)
        return std::nullopt;
    ResumePoint point;
    std::string path;
    std::int64_t hash = -1, sent = -1, confirmed = -1, count = -1, time = -1, ahead = -1;
    ResumeStop stop = ResumeStop::None;
    bool ended = false, hasPath = false;
    while (std::getline(lines, line)) {
        if (line == RESUME_FILE_END) {
            // Only a line break may follow the end line.
            ended = !std::getline(lines, line);
            break;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            return std::nullopt;
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        bool ok = true;
        if (name == "path") {
            ok = DecodePath(value, path);
            hasPath = true;
        } else if (name == "moves") {
            char* end = nullptr;
            errno = 0;
            const unsigned long long parsed = std::strtoull(value.c_str(), &end, 16);
            ok = value.size() == 16 && errno == 0 && end == value.c_str() + value.size();
            hash = 0;
            if (ok && static_cast<std::uint64_t>(parsed) != key.moveListHash)
                return std::nullopt;
        } else if (name == "sent") {
            ok = ParseWhole(value, sent);
        } else if (name == "confirmed") {
            ok = ParseWhole(value, confirmed);
        } else if (name == "sequins") {
            ok = ParseWhole(value, count);
        } else if (name == "time") {
            ok = ParseWhole(value, time);
        } else if (name == "stop") {
            // Points of older programs have no stop line, and a stop this
            // program does not know is none: neither is taken as exact.
            for (const StopName& known : STOP_NAMES)
                if (value == known.name)
                    stop = known.stop;
        } else if (name == "ahead") {
            ok = ParseWhole(value, ahead) && ahead >= 0 && ahead <= INT32_MAX;
        }
        if (!ok)
            return std::nullopt;
    }
    if (!ended || !hasPath || path != key.path || hash < 0 || time < 0)
        return std::nullopt;
    if (count < 0 || count > INT32_MAX - 1 || sent < 1 || sent > count + 1 || confirmed < 0 ||
        confirmed > sent)
        return std::nullopt;
    point.lastSent = static_cast<std::int32_t>(sent);
    point.lastConfirmed = static_cast<std::int32_t>(confirmed);
    point.sequinCount = static_cast<std::int32_t>(count);
    point.savedAt = time;
    point.stop = stop;
    point.mayHaveGoneOut = static_cast<std::int32_t>(ahead);
    return point;
}

bool ResumeStore::Save(const ResumeKey& key, const ResumePoint& point) const {
    // The folder is the user's own, as the state home asks for.
    std::error_code error;
    if (std::filesystem::create_directories(m_folder, error))
        ::chmod(m_folder.c_str(), 0700);
    if (error)
        return false;
    char moves[32];
    std::snprintf(moves, sizeof moves, "%016llx",
                  static_cast<unsigned long long>(key.moveListHash));
    std::ostringstream text;
    text << RESUME_FILE_HEADER << "\n"
         << "path=" << EncodePath(key.path) << "\n"
         << "moves=" << moves << "\n"
         << "sent=" << point.lastSent << "\n"
         << "confirmed=" << point.lastConfirmed << "\n"
         << "sequins=" << point.sequinCount << "\n"
         << "time=" << static_cast<long long>(std::time(nullptr)) << "\n";
    // Lines older programs skip: why it was written, and how far the
    // machine may be ahead of it.
    for (const StopName& known : STOP_NAMES)
        if (known.stop == point.stop)
            text << "stop=" << known.name << "\n";
    if (!point.Exact() && point.mayHaveGoneOut >= 0)
        text << "ahead=" << point.mayHaveGoneOut << "\n";
    text << RESUME_FILE_END << "\n";

    const std::string file = FileFor(key.path);
    const std::string beside = file + ".new" + std::to_string(::getpid());
    ::unlink(beside.c_str());
    const int fd =
        ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool saved = false;
    if (fd >= 0) {
        const bool written = WriteAll(fd, text.str()) && ::fsync(fd) == 0;
        const bool closed = ::close(fd) == 0;
        saved = written && closed && ::rename(beside.c_str(), file.c_str()) == 0;
        if (!saved)
            ::unlink(beside.c_str());
    }
    if (!saved)
        ::unlink(file.c_str());
    return saved;
}

bool ResumeStore::Clear(const ResumeKey& key, std::string* error) const {
    if (::unlink(FileFor(key.path).c_str()) == 0 || errno == ENOENT)
        return true;
    if (error != nullptr)
        *error = std::strerror(errno);
    return false;
}

ResumeWriter::ResumeWriter(const ResumeStore& store, ResumeKey key, std::int32_t sequinCount)
    : ResumeWriter([&store, key = std::move(key)](
                       const ResumePoint& point) { return store.Save(key, point); },
                   sequinCount) {}

ResumeWriter::ResumeWriter(SaveFunction save, std::int32_t sequinCount,
                           std::function<Clock::time_point()> now)
    : m_save(std::move(save)), m_now(std::move(now)) {
    m_point.sequinCount = sequinCount;
}

void ResumeWriter::Note(std::int32_t lastSent, std::int32_t lastConfirmed) {
    if (lastSent == m_point.lastSent && lastConfirmed == m_point.lastConfirmed)
        return;
    m_point.lastSent = lastSent;
    m_point.lastConfirmed = lastConfirmed;
    m_pending = true;
    if (!m_written || m_now() - m_writtenAt >= RESUME_WRITE_INTERVAL)
        Write(ResumeStop::None);
}

void ResumeWriter::NoteTransfer(const ResumedTransfer& transfer, std::int32_t sentInTransfer) {
    // Both numbers go through the same mapping, one packet apart. Resuming after 5 with 2 preamble
    // packets, 4 sent gives last sent 7 and last confirmed 6.
    Note(transfer.FullRunPacket(sentInTransfer),
         transfer.FullRunPacket(std::max<std::int32_t>(0, sentInTransfer - 1)));
}

bool ResumeWriter::FlushAtStop(ResumeStop why) {
    if (m_point.lastSent == 0)
        return true; // nothing went out: there is no point to keep
    if (!m_pending && m_point.Exact())
        return true;
    return Write(why);
}

// How many packets may go out before the next write could happen, at the
// pace seen between the last two writes; what the line can carry when no
// pace is known yet.
std::int32_t ResumeWriter::PacketsInLag(Clock::time_point now) const {
    const std::int32_t line = LinePacketsPerWriteInterval();
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - m_paceSince);
    if (!m_paceKnown || elapsed.count() <= 0)
        return line;
    const std::int64_t packets = static_cast<std::int64_t>(m_point.lastSent) - m_paceSent;
    const std::int64_t window =
        std::chrono::duration_cast<std::chrono::microseconds>(RESUME_WRITE_INTERVAL).count() *
        PACE_MARGIN_QUARTERS / 4;
    const std::int64_t lag = (packets * window + elapsed.count() - 1) / elapsed.count();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(lag, 1, line));
}

bool ResumeWriter::Write(ResumeStop stop) {
    // A failed write stays pending: the next Note after the interval, or the
    // flush at the stop, tries again.
    const Clock::time_point now = m_now();
    m_point.stop = stop;
    m_point.mayHaveGoneOut = stop == ResumeStop::None ? PacketsInLag(now) : 0;
    m_written = true;
    m_writtenAt = now;
    // A stop breaks the pace: the machine may take up a quicker one after it.
    m_paceKnown = stop == ResumeStop::None;
    m_paceSent = m_point.lastSent;
    m_paceSince = now;
    if (!m_save(m_point)) {
        // Not on disk (the store removed what was there): still to write.
        m_pending = true;
        return false;
    }
    m_pending = false;
    return true;
}
