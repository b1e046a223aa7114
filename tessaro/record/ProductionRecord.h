// The production record on disk: one SQLite database in WAL mode, one
// transaction per event, so that a killed program or a full disk leaves
// every finished event readable. Not thread-safe: one thread writes
// (RecordWriter), readers open their own.
#pragma once

#include "record/RunRecorder.h"

#include <cstdint>
#include <optional>
#include <string>

struct sqlite3;

// $XDG_STATE_HOME/tessaro/production.sqlite when that is an absolute path,
// else under $HOME/.local/state/tessaro/.
std::string DefaultRecordPath();

// The name runs are recorded under: this PC's host name.
std::string ThisMachineName();

// Milliseconds since 1970 (UTC), as the record stores times.
std::int64_t RecordMillis(RecordClock::time_point at);

class ProductionRecord {
public:
    ProductionRecord() = default;
    ~ProductionRecord();
    ProductionRecord(const ProductionRecord&) = delete;
    ProductionRecord& operator=(const ProductionRecord&) = delete;

    // Opens (creating the folder, the file and the tables when missing).
    // `readOnly`: for queries; a missing file is then an error.
    bool Open(const std::string& path, bool readOnly = false);
    bool IsOpen() const { return m_db != nullptr; }
    // Why the last call failed.
    const std::string& Error() const { return m_error; }
    sqlite3* Handle() const { return m_db; }
    // Keeps "what: the database's own reason" as Error(); answers false.
    bool Fail(const char* what);

    // A new run row; its id, or nullopt. A resumed run names the latest
    // unfinished run of the same design on this machine it continues.
    std::optional<std::int64_t> StartRun(const std::string& machine, const RecordedDesign& design,
                                         std::optional<std::int32_t> resumedAfter,
                                         RecordClock::time_point at);
    // kind: "stall", "colour stop" or "resumed"; unit only for a colour stop.
    bool AddEvent(std::int64_t run, const char* kind, std::int32_t sequin, std::int32_t unit,
                  RecordClock::time_point at);
    // Closes the run: how, where, the time worked and the time stood.
    bool EndRun(std::int64_t run, RunEnd how, std::int32_t sequin, RecordClock::time_point at);

private:
    bool Exec(const char* sql);

    sqlite3* m_db = nullptr;
    std::string m_error;
};
