/*
 * Reads recorded runs back from the database and turns them into totals and text. ReadRuns fills a
 * list of runs that match a filter; the totals functions group that list by design name or by day,
 * and RunLine builds a printable line from one run. The date and duration helpers use local time,
 * matching the day that the query computes.
 */
#include "record/RunHistory.h"

#include "record/SqlStatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

// sqlite3_column_int64 reads NULL as 0, so the type has to be checked first to tell a missing
// value from a real 0.
std::optional<std::int64_t> ColumnOptional(sqlite3_stmt* stmt, int column) {
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_column_int64(stmt, column);
}

} // namespace

// A run resumed after 1200 that ended at 3000 worked 1800 sequins. A run that was not ended has
// endSequin 0 and so counts 0, never a negative number.
std::int32_t RecordedRun::SequinsWorked() const {
    const std::int32_t from = resumedAfter.value_or(0);
    return endSequin > from ? endSequin - from : 0;
}

void HistoryTotals::Add(const RecordedRun& run) {
    ++runs;
    sequins += run.SequinsWorked();
    workedMs += run.workedMs;
    stoodMs += run.stoodMs;
    stalls += run.stalls;
}

bool ReadRuns(ProductionRecord& record, const HistoryFilter& filter,
              std::vector<RecordedRun>& runs) {
    runs.clear();
    // The day is the local date of the start; as YYYY-MM-DD text it sorts in calendar order, so
    // plain text comparison serves for the bounds. SQLite allows the alias `day` in WHERE. The
    // column numbers read below follow the order of this list and must change with it.
    const char* sql =
        "SELECT r.id, r.machine, r.design_path, r.design_name, r.design_hash, r.sequins, "
        "r.colour_blocks, r.started_at, date(r.started_at / 1000, 'unixepoch', 'localtime') AS "
        "day, "
        "r.ended_at, r.end_how, r.end_sequin, r.resumed_after, r.continues_run, r.worked_ms, "
        "r.stood_ms, (SELECT count(*) FROM run_events e WHERE e.run_id = r.id AND "
        "e.kind <> 'resumed') "
        "FROM runs r WHERE (?1 = '' OR day >= ?1) AND (?2 = '' OR day <= ?2) AND "
        "(?3 = '' OR r.design_name = ?3 OR r.design_path = ?3) ORDER BY r.started_at, r.id";
    const SqlStatement query(record.Handle(), sql);
    if (!query.Ok())
        return record.Fail("cannot read the runs");
    sqlite3_stmt* stmt = *query;
    BindText(stmt, 1, filter.since);
    BindText(stmt, 2, filter.until);
    BindText(stmt, 3, filter.design);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        RecordedRun run;
        run.id = sqlite3_column_int64(stmt, 0);
        run.machine = ColumnText(stmt, 1);
        run.design.path = ColumnText(stmt, 2);
        run.design.name = ColumnText(stmt, 3);
        run.design.contentHash = ColumnText(stmt, 4);
        run.design.sequins = sqlite3_column_int(stmt, 5);
        run.design.colourBlocks = sqlite3_column_int(stmt, 6);
        run.startedMs = sqlite3_column_int64(stmt, 7);
        run.day = ColumnText(stmt, 8);
        run.endedMs = ColumnOptional(stmt, 9);
        run.how = RunEndFromName(ColumnText(stmt, 10));
        run.endSequin = sqlite3_column_int(stmt, 11);
        if (const auto after = ColumnOptional(stmt, 12))
            run.resumedAfter = static_cast<std::int32_t>(*after);
        run.continuesRun = ColumnOptional(stmt, 13);
        // NULL until the run is ended, and then read as 0, so an open run adds no time to the
        // totals.
        run.workedMs = sqlite3_column_int64(stmt, 14);
        run.stoodMs = sqlite3_column_int64(stmt, 15);
        run.stalls = sqlite3_column_int(stmt, 16);
        runs.push_back(std::move(run));
    }
    // The loop also stops on an error; `runs` then holds the rows read up to that point.
    if (step != SQLITE_DONE)
        return record.Fail("cannot read the runs");
    return true;
}

// Keyed by name alone, so designs of the same name in different folders share one total.
std::map<std::string, HistoryTotals> TotalsPerDesign(const std::vector<RecordedRun>& runs) {
    std::map<std::string, HistoryTotals> totals;
    for (const RecordedRun& run : runs)
        totals[run.design.name].Add(run);
    return totals;
}

// A run that goes past midnight counts wholly for the day it started. The map's text order is also
// the calendar order.
std::map<std::string, HistoryTotals> TotalsPerDay(const std::vector<RecordedRun>& runs) {
    std::map<std::string, HistoryTotals> totals;
    for (const RecordedRun& run : runs)
        totals[run.day].Add(run);
    return totals;
}

std::string LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

bool IsRecordDate(const std::string& text) {
    int year = 0, month = 0, day = 0;
    char rest = 0;
    // The trailing %c must find nothing, so exactly three conversions are wanted.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &rest) != 3)
        return false;
    // %d also takes signs and leading spaces, so "2024-+1-05" gets through the scan and is turned
    // down only here.
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (text[i] < '0' || text[i] > '9')
            return false;
    // February is allowed 29 days here; the leap-year test below then sorts out that one date:
    // 2000-02-29 passes, 1900-02-29 does not.
    static const int DAYS[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > DAYS[month - 1])
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return !(month == 2 && day == 29 && !leap);
}

// 3725000 ms is 3725 s and gives "1:02:05". Hours are not wrapped into days, part seconds are cut
// off, and a negative time shows as "0:00:00".
std::string DurationText(std::int64_t ms) {
    const std::int64_t seconds = std::max<std::int64_t>(0, ms) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

std::string LocalTimeText(std::int64_t ms) {
    const std::time_t at = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&at, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string RunEndText(const RecordedRun& run) {
    if (!run.how)
        return "not ended";
    if (*run.how == RunEnd::Completed)
        return RunEndName(*run.how);
    return std::string(RunEndName(*run.how)) + " at " + std::to_string(run.endSequin);
}

// The first count covers this run only, the second the whole design: resumed after 1200 and ended
// at 3000 of 5000 reads "1800 of 5000 sequins (resumed after 1200)".
std::string RunLine(const RecordedRun& run) {
    std::string line = LocalTimeText(run.startedMs) + "  " + run.machine + "  " + run.design.name +
                       "  " + std::to_string(run.SequinsWorked()) + " of " +
                       std::to_string(run.design.sequins) + " sequins";
    if (run.resumedAfter)
        line += " (resumed after " + std::to_string(*run.resumedAfter) + ")";
    return line + "  " + RunEndText(run) + "  worked " + DurationText(run.workedMs) + "  stood " +
           DurationText(run.stoodMs) + "  stalls " + std::to_string(run.stalls);
}
