// Reading the production record: the runs between two days, of one design
// or all, and their totals per design and per day.
#pragma once

#include "record/ProductionRecord.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct RecordedRun {
    std::int64_t id = 0;
    std::string machine;
    RecordedDesign design;
    std::int64_t startedMs = 0;
    std::string day; // local date of the start, YYYY-MM-DD
    std::optional<std::int64_t> endedMs;
    std::optional<RunEnd> how; // nothing: the run never ended (the program died)
    std::int32_t endSequin = 0;
    std::optional<std::int32_t> resumedAfter;
    std::optional<std::int64_t> continuesRun;
    std::int64_t workedMs = 0;
    std::int64_t stoodMs = 0;
    std::int32_t stalls = 0; // stalls and colour stops
    // Sequins the machine worked in this run: a resumed run from its point on.
    std::int32_t SequinsWorked() const;
};

struct HistoryFilter {
    std::string since; // YYYY-MM-DD, local, inclusive; empty: no bound
    std::string until;
    std::string design; // the design's name or path; empty: every design
};

struct HistoryTotals {
    std::int32_t runs = 0;
    std::int64_t sequins = 0;
    std::int64_t workedMs = 0;
    std::int64_t stoodMs = 0;
    std::int32_t stalls = 0;
    void Add(const RecordedRun& run);
};

// The runs in the order they started; false with record.Error() when the
// database cannot be read.
bool ReadRuns(ProductionRecord& record, const HistoryFilter& filter,
              std::vector<RecordedRun>& runs);

std::map<std::string, HistoryTotals> TotalsPerDesign(const std::vector<RecordedRun>& runs);
std::map<std::string, HistoryTotals> TotalsPerDay(const std::vector<RecordedRun>& runs);

// Today's local date, YYYY-MM-DD.
std::string LocalToday();
// A DATE argument: YYYY-MM-DD with a month and day that exist.
bool IsRecordDate(const std::string& text);

// One line of a run: "START  MACHINE  DESIGN  N of M sequins[ (resumed
// after K)]  END  worked H:MM:SS  stood H:MM:SS  stalls S".
std::string RunLine(const RecordedRun& run);

// "H:MM:SS".
std::string DurationText(std::int64_t ms);
// The local time of `ms`: "YYYY-MM-DD HH:MM:SS".
std::string LocalTimeText(std::int64_t ms);
// How the run ended: "completed", "aborted at N", "line lost at N",
// "program ended at N", or "not ended" for a run whose program died.
std::string RunEndText(const RecordedRun& run);
