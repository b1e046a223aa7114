// Where an interrupted run can be taken up again, kept on disk per design so
// that it outlives the program: the last packet of the full run that went
// out and the last the machine asked past (its 27 for the next one). A
// point belongs to one design file, by its full path and the content of its
// move list (the header's settings slots change at every close and do not
// count), so a changed file is never resumed.
//
// One small file per design in $XDG_STATE_HOME/tessaro/ (by default
// ~/.local/state/tessaro/), written beside and renamed into place, so a
// kill never leaves a half file that reads as a point. A point that cannot
// be written is removed: an older one would send the operator back to a
// sequin the machine passed long ago.
#pragma once

#include "design/DesignResult.h"
#include "run/ResumedTransfer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct ResumeKey {
    std::string path;               // the design's full path
    std::uint64_t moveListHash = 0; // of the bytes from 512 to the end of the file
    bool operator==(const ResumeKey&) const = default;
};

// The key of an open design: `path` resolved to its full path, and the hash
// of the move list read from `fd` (its file position is left alone).
DesignResult MakeResumeKey(const std::string& path, int fd, ResumeKey& key);

// Why a point was written. At a stop (the machine fell silent, the line
// was lost, the program was asked to end, the operator aborted) nothing
// more goes out, so the point is exact; a point written while the run went
// on lags the machine by what went out until the program died.
enum class ResumeStop { None, Stall, LineLost, Signal, Abort };

// The most packets the line can carry in one RESUME_WRITE_INTERVAL: seven
// bytes a packet at 76800 baud, eleven bits a byte (8N2).
std::int32_t LinePacketsPerWriteInterval();

struct ResumePoint {
    // Packet numbers of the full run (1-based; M + 1 is the end packet).
    std::int32_t lastSent = 0;
    std::int32_t lastConfirmed = 0;
    std::int32_t sequinCount = 0; // M of the full run
    // When it was written, seconds since 1970 (set by the store).
    std::int64_t savedAt = 0;
    ResumeStop stop = ResumeStop::None;
    // Not at a stop: how many packets beyond lastSent may have gone out
    // before the program died; -1 when the file does not say (a point of
    // an older program), taken then as what the line can carry.
    std::int32_t mayHaveGoneOut = -1;

    bool Exact() const { return stop != ResumeStop::None; }
    // The N the resume question proposes: what the machine confirmed,
    // within 0..M.
    std::int32_t ProposedResumeAfter() const;
    // Of a point that is not exact: how many sequins past N the machine may
    // have taken, within the run.
    std::int32_t UncertainSequins() const;
};

// $XDG_STATE_HOME/tessaro when that is an absolute path, else
// $HOME/.local/state/tessaro.
std::string DefaultResumeFolder();

class ResumeStore {
public:
    explicit ResumeStore(std::string folder = DefaultResumeFolder());

    // The point of this design, or nothing: no file, a file of another path
    // or another move list, a torn or foreign file, or a point at which
    // nothing had been sent yet.
    std::optional<ResumePoint> Load(const ResumeKey& key) const;
    // Writes the point of this design (the folder is made when missing).
    // False when it could not be written; the point before is removed
    // then, as far as the disk allows.
    bool Save(const ResumeKey& key, const ResumePoint& point) const;
    // Removes the point of this design's path (whatever its move list).
    // True when none is left; `error` receives why not.
    bool Clear(const ResumeKey& key, std::string* error = nullptr) const;

    // The file that holds the point of a design path.
    std::string FileFor(const std::string& path) const;
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
};

// Keeps the point up to date while a run goes, cheaply: Note is called as
// packets go (as often as the caller likes); it writes at most once every
// RESUME_WRITE_INTERVAL, with the pace seen so far, and FlushAtStop writes
// the point as exact the moment the run stops making progress (the machine
// silent, the line lost, a signal, an abort). Nothing is written on
// destruction: a run that ends normally clears the point instead.
inline constexpr std::chrono::milliseconds RESUME_WRITE_INTERVAL{1000};

class ResumeWriter {
public:
    using Clock = std::chrono::steady_clock;
    using SaveFunction = std::function<bool(const ResumePoint&)>;

    // Writes into `store` (which must outlive the writer) under `key` for a
    // run of `sequinCount` sequins.
    ResumeWriter(const ResumeStore& store, ResumeKey key, std::int32_t sequinCount);
    // The seam: writes through `save`, with time from `now`.
    ResumeWriter(SaveFunction save, std::int32_t sequinCount,
                 std::function<Clock::time_point()> now = Clock::now);

    // Packet numbers of the full run: the last sent, the last confirmed.
    void Note(std::int32_t lastSent, std::int32_t lastConfirmed);
    // The same from a transfer under way: `sentInTransfer` of its packets
    // went out (RunSender::Sent()). The machine asked for each with its 27,
    // so it has asked past all but the last.
    void NoteTransfer(const ResumedTransfer& transfer, std::int32_t sentInTransfer);
    // Writes the last noted point as exact, stopped for `why`, unless it was
    // written so already. False when the write failed.
    bool FlushAtStop(ResumeStop why);

    const ResumePoint& Point() const { return m_point; }

private:
    bool Write(ResumeStop stop);
    std::int32_t PacketsInLag(Clock::time_point now) const;

    SaveFunction m_save;
    std::function<Clock::time_point()> m_now;
    ResumePoint m_point;
    bool m_pending = false;
    bool m_written = false;
    Clock::time_point m_writtenAt{};
    // The pace: packets sent at the write before the last one, and when.
    std::int32_t m_paceSent = 0;
    Clock::time_point m_paceSince{};
    bool m_paceKnown = false;
};
