/*
 * Stores runs and their events in two SQLite tables. Open must succeed first; StartRun then
 * inserts the run's row and hands out its id, AddEvent adds rows under that id, and EndRun reads
 * them back to work out how long the machine worked and stood. StartRun and EndRun need several
 * statements, so they wrap them in a transaction and roll it back on failure. The methods share
 * one connection and one error text, which Fail or Exec fills before a failure is answered.
 */
#include "record/ProductionRecord.h"

#include "record/SqlStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

// Runs at each writable Open and leaves existing tables as they are, so a column added here does
// not reach a database made earlier. The end columns stay NULL until EndRun fills them, which
// marks a run as still open.
constexpr const char* SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS runs(
    id INTEGER PRIMARY KEY,
    machine TEXT NOT NULL,
    design_path TEXT NOT NULL,
    design_name TEXT NOT NULL,
    design_hash TEXT NOT NULL,
    sequins INTEGER NOT NULL,
    colour_blocks INTEGER NOT NULL,
    started_at INTEGER NOT NULL,
    resumed_after INTEGER,
    continues_run INTEGER REFERENCES runs(id),
    ended_at INTEGER,
    end_how TEXT,
    end_sequin INTEGER,
    worked_ms INTEGER,
    stood_ms INTEGER);
CREATE TABLE IF NOT EXISTS run_events(
    id INTEGER PRIMARY KEY,
    run_id INTEGER NOT NULL REFERENCES runs(id),
    at INTEGER NOT NULL,
    kind TEXT NOT NULL,
    sequin INTEGER NOT NULL,
    unit INTEGER);
CREATE INDEX IF NOT EXISTS runs_started ON runs(started_at);
CREATE INDEX IF NOT EXISTS events_run ON run_events(run_id);
)sql";

} // namespace

// These words are stored in end_how, and StartRun's query compares with 'completed', so changing
// one cuts off the rows already written.
const char* RunEndName(RunEnd how) {
    switch (how) {
    case RunEnd::Completed:
        return "completed";
    case RunEnd::Aborted:
        return "aborted";
    case RunEnd::LineLost:
        return "line lost";
    case RunEnd::ProgramEnded:
        return "program ended";
    }
    return "aborted";
}

// Compares with RunEndName's own words, so the two directions cannot drift apart; a new enumerator
// has to join this list too.
std::optional<RunEnd> RunEndFromName(const std::string& name) {
    for (RunEnd how : {RunEnd::Completed, RunEnd::Aborted, RunEnd::LineLost, RunEnd::ProgramEnded})
        if (name == RunEndName(how))
            return how;
    return std::nullopt;
}

std::string DefaultRecordPath() {
    std::string folder;
    // An XDG variable that is not an absolute path is to be ignored.
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/')
        folder = std::string(xdg) + "/tessaro";
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        folder = std::string(home) + "/.local/state/tessaro";
    else
        folder = ".local/state/tessaro";
    return folder + "/production.sqlite";
}

std::string ThisMachineName() {
    // Zero-filled and passed one byte short, so a name that gets cut off still ends in a NUL.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

std::int64_t RecordMillis(RecordClock::time_point at) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

ProductionRecord::~ProductionRecord() {
    if (m_db != nullptr)
        sqlite3_close(m_db);
}

bool ProductionRecord::Fail(const char* what) {
    // The handle is null only when SQLite could not allocate one. Call this before any further
    // SQLite call on the connection, ROLLBACK included, since sqlite3_errmsg speaks of the latest
    // call.
    m_error = std::string(what) + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
    return false;
}

bool ProductionRecord::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    m_error = message ? message : sqlite3_errmsg(m_db);
    sqlite3_free(message);
    return false;
}

bool ProductionRecord::Open(const std::string& path, bool readOnly) {
    if (!readOnly) {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    }
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        Fail(path.c_str());
        // A failed open usually still yields a handle that has to be closed, but only after Fail
        // has read the reason from it. The null makes IsOpen answer false and keeps the destructor
        // from closing it again.
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // Another writer (a second program) holds the lock only for one event.
    sqlite3_busy_timeout(m_db, 2000);
    if (readOnly)
        return true;
    // WAL: a commit is one append, and readers never block the writer.
    // synchronous=FULL: a committed event survives a power loss as well.
    if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=FULL") || !Exec(SCHEMA)) {
        m_error = path + ": " + m_error;
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    return true;
}

std::optional<std::int64_t> ProductionRecord::StartRun(const std::string& machine,
                                                       const RecordedDesign& design,
                                                       std::optional<std::int32_t> resumedAfter,
                                                       RecordClock::time_point at) {
    // Takes the write lock at the start, so the wait for another writer happens here, and no other
    // run can slip in between the lookup and the insert.
    if (!Exec("BEGIN IMMEDIATE"))
        return std::nullopt;
    std::optional<std::int64_t> continues;
    if (resumedAfter) {
        // NULL is tested separately because NULL<>'completed' is not true in SQL, and a run that
        // was never ended must be found too. When nothing is found or the lookup fails, the new
        // run is recorded without a link.
        SqlStatement find(m_db, "SELECT id FROM runs WHERE machine=?1 AND design_hash=?2 AND "
                                "design_path=?3 AND (end_how IS NULL OR end_how<>'completed') "
                                "ORDER BY started_at DESC, id DESC LIMIT 1");
        if (find.Ok()) {
            BindText(*find, 1, machine);
            BindText(*find, 2, design.contentHash);
            BindText(*find, 3, design.path);
            if (sqlite3_step(*find) == SQLITE_ROW)
                continues = sqlite3_column_int64(*find, 0);
        }
    }
    SqlStatement insert(m_db, "INSERT INTO runs(machine, design_path, design_name, design_hash, "
                              "sequins, colour_blocks, started_at, resumed_after, continues_run) "
                              "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    if (!insert.Ok()) {
        Fail("cannot record the run");
        Exec("ROLLBACK");
        return std::nullopt;
    }
    BindText(*insert, 1, machine);
    BindText(*insert, 2, design.path);
    BindText(*insert, 3, design.name);
    BindText(*insert, 4, design.contentHash);
    sqlite3_bind_int(*insert, 5, design.sequins);
    sqlite3_bind_int(*insert, 6, design.colourBlocks);
    sqlite3_bind_int64(*insert, 7, RecordMillis(at));
    // A parameter left unbound is stored as NULL.
    if (resumedAfter)
        sqlite3_bind_int(*insert, 8, *resumedAfter);
    if (continues)
        sqlite3_bind_int64(*insert, 9, *continues);
    if (sqlite3_step(*insert) != SQLITE_DONE) {
        Fail("cannot record the run");
        Exec("ROLLBACK");
        return std::nullopt;
    }
    const std::int64_t id = sqlite3_last_insert_rowid(m_db);
    if (!Exec("COMMIT")) {
        // A failed COMMIT, for example on a busy database, can leave the transaction open, and the
        // next BEGIN would then fail.
        Exec("ROLLBACK");
        return std::nullopt;
    }
    return id;
}

bool ProductionRecord::AddEvent(std::int64_t run, const char* kind, std::int32_t sequin,
                                std::int32_t unit, RecordClock::time_point at) {
    // One statement is one transaction of its own.
    SqlStatement insert(
        m_db, "INSERT INTO run_events(run_id, at, kind, sequin, unit) VALUES(?1,?2,?3,?4,?5)");
    if (!insert.Ok())
        return Fail("cannot record the event");
    sqlite3_bind_int64(*insert, 1, run);
    sqlite3_bind_int64(*insert, 2, RecordMillis(at));
    // SQLITE_STATIC makes no copy: kind must stay valid until the statement is done with it.
    sqlite3_bind_text(*insert, 3, kind, -1, SQLITE_STATIC);
    sqlite3_bind_int(*insert, 4, sequin);
    if (unit > 0)
        sqlite3_bind_int(*insert, 5, unit);
    if (sqlite3_step(*insert) != SQLITE_DONE)
        return Fail("cannot record the event");
    return true;
}

// Replays the run's events in time order. With a start at 0, a stall at 60000, resumed at 90000, a
// colour stop at 150000 and the end at 200000, the stands are 30000 and 50000, so stood is 80000
// and worked is 120000.
bool ProductionRecord::EndRun(std::int64_t run, RunEnd how, std::int32_t sequin,
                              RecordClock::time_point at) {
    if (!Exec("BEGIN IMMEDIATE"))
        return false;
    const std::int64_t endMs = RecordMillis(at);
    // Falls back to the end time, so a start that cannot be read gives 0 worked instead of a span
    // since 1970.
    std::int64_t startMs = endMs;
    {
        SqlStatement start(m_db, "SELECT started_at FROM runs WHERE id=?1");
        if (start.Ok()) {
            sqlite3_bind_int64(*start, 1, run);
            if (sqlite3_step(*start) == SQLITE_ROW)
                startMs = sqlite3_column_int64(*start, 0);
        }
    }
    // A stand lasts from a stall or colour stop to the next resume, or to
    // the end of the run.
    std::int64_t stood = 0;
    std::int64_t standSince = -1; // -1: not standing
    {
        SqlStatement events(m_db,
                            "SELECT at, kind FROM run_events WHERE run_id=?1 ORDER BY at, id");
        if (events.Ok()) {
            sqlite3_bind_int64(*events, 1, run);
            while (sqlite3_step(*events) == SQLITE_ROW) {
                const std::int64_t eventAt = sqlite3_column_int64(*events, 0);
                const std::string kind =
                    reinterpret_cast<const char*>(sqlite3_column_text(*events, 1));
                if (kind == "resumed") {
                    if (standSince >= 0)
                        stood += eventAt - standSince;
                    standSince = -1;
                } else if (standSince < 0) {
                    // Only the first stop of a stand sets its start: a stall at 1000, a colour
                    // stop at 4000 and resumed at 6000 make one stand of 5000.
                    standSince = eventAt;
                }
            }
        }
    }
    // The run ended while standing. The clamp covers a system clock set back, which can put the
    // end before the last stop.
    if (standSince >= 0)
        stood += std::max<std::int64_t>(0, endMs - standSince);
    const std::int64_t worked = std::max<std::int64_t>(0, endMs - startMs - stood);
    SqlStatement update(m_db, "UPDATE runs SET ended_at=?2, end_how=?3, end_sequin=?4, "
                              "worked_ms=?5, stood_ms=?6 WHERE id=?1");
    if (!update.Ok()) {
        Fail("cannot record the end of the run");
        Exec("ROLLBACK");
        return false;
    }
    sqlite3_bind_int64(*update, 1, run);
    sqlite3_bind_int64(*update, 2, endMs);
    sqlite3_bind_text(*update, 3, RunEndName(how), -1, SQLITE_STATIC);
    sqlite3_bind_int(*update, 4, sequin);
    sqlite3_bind_int64(*update, 5, worked);
    sqlite3_bind_int64(*update, 6, stood);
    if (sqlite3_step(*update) != SQLITE_DONE) {
        Fail("cannot record the end of the run");
        Exec("ROLLBACK");
        return false;
    }
    if (!Exec("COMMIT")) {
        Exec("ROLLBACK");
        return false;
    }
    return true;
}
