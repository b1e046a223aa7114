// tessaro-cli history [--since DATE] [--until DATE] [--design NAME] [--json|--csv]
#include "cli/CliCommand.h"
#include "run/JsonText.h"

#include "record/RunHistory.h"

#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>

namespace {

// An absent value becomes the bare word null, so callers splice the result into the JSON without
// quotes.
template <typename T> std::string JsonOptional(const std::optional<T>& value) {
    return value ? std::to_string(*value) : std::string("null");
}

// A CSV field, quoted when it holds a separator, a quote or a line end.
std::string Csv(const std::string& text) {
    // Text without a comma, quote or line end goes out unchanged. That includes empty text, which
    // gives an empty field without quotes.
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    // A quote inside the field is doubled: a"b becomes "a""b".
    for (const char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// An absent value leaves the field empty. The commas are written by the caller, so the later
// columns keep their places.
template <typename T> std::string CsvOptional(const std::optional<T>& value) {
    return value ? std::to_string(*value) : std::string();
}

// One totals object for either list in PrintJson. `keyName` is written without escaping, so it
// must be a plain literal such as design or day; `key` is free text and goes through JsonText.
std::string TotalsJson(const std::string& keyName, const std::string& key, const HistoryTotals& t) {
    std::ostringstream out;
    out << "{\"" << keyName << "\": " << JsonText(key) << ", \"runs\": " << t.runs
        << ", \"sequins_worked\": " << t.sequins << ", \"worked_s\": " << t.workedMs / 1000
        << ", \"stood_s\": " << t.stoodMs / 1000 << ", \"stalls\": " << t.stalls << "}";
    return out.str();
}

// Writes one object with three lists. The totals are computed from the same `runs` as the first
// list, so whatever the filter left out is missing from them too.
void PrintJson(const std::vector<RecordedRun>& runs) {
    std::cout << "{\"schema\": 1, \"runs\": [";
    // The separator starts empty and becomes a comma after the first element, so no comma trails
    // and an empty list stays valid JSON.
    const char* separator = "";
    for (const RecordedRun& r : runs) {
        // The end time and the kind of end are tested separately; each is null by itself when the
        // record lacks it.
        std::cout << separator << "\n  {\"id\": " << r.id
                  << ", \"machine\": " << JsonText(r.machine)
                  << ", \"design\": " << JsonText(r.design.name)
                  << ", \"path\": " << JsonText(r.design.path)
                  << ", \"hash\": " << JsonText(r.design.contentHash)
                  << ", \"sequins\": " << r.design.sequins
                  << ", \"colour_blocks\": " << r.design.colourBlocks
                  << ", \"started\": " << JsonText(LocalTimeText(r.startedMs)) << ", \"ended\": "
                  << (r.endedMs ? JsonText(LocalTimeText(*r.endedMs)) : std::string("null"))
                  << ", \"end\": " << (r.how ? JsonText(RunEndName(*r.how)) : std::string("null"))
                  << ", \"end_sequin\": " << r.endSequin
                  << ", \"resumed_after\": " << JsonOptional(r.resumedAfter)
                  << ", \"continues_run\": " << JsonOptional(r.continuesRun)
                  << ", \"sequins_worked\": " << r.SequinsWorked()
                  << ", \"worked_s\": " << r.workedMs / 1000
                  << ", \"stood_s\": " << r.stoodMs / 1000 << ", \"stalls\": " << r.stalls << "}";
        separator = ",";
    }
    std::cout << "],\n \"per_design\": [";
    // Without this reset the first element of the list would follow a stray comma.
    separator = "";
    for (const auto& [design, totals] : TotalsPerDesign(runs)) {
        std::cout << separator << "\n  " << TotalsJson("design", design, totals);
        separator = ",";
    }
    std::cout << "],\n \"per_day\": [";
    separator = "";
    for (const auto& [day, totals] : TotalsPerDay(runs)) {
        std::cout << separator << "\n  " << TotalsJson("day", day, totals);
        separator = ",";
    }
    std::cout << "]}\n";
}

// One table: a row per run, then per design, then per day, told apart by
// the first column.
void PrintCsv(const std::vector<RecordedRun>& runs) {
    // Fifteen columns, which both kinds of row below must fill in this order.
    std::cout << "row,key,machine,path,started,ended,end,end_sequin,resumed_after,continues_run,"
                 "runs,sequins_worked,worked_s,stood_s,stalls\n";
    // The design name goes into the key column. The runs column holds a fixed 1, so adding it up
    // over the run rows counts the runs.
    for (const RecordedRun& r : runs)
        std::cout << "run," << Csv(r.design.name) << "," << Csv(r.machine) << ","
                  << Csv(r.design.path) << "," << LocalTimeText(r.startedMs) << ","
                  << (r.endedMs ? LocalTimeText(*r.endedMs) : std::string()) << ","
                  << (r.how ? RunEndName(*r.how) : "") << "," << r.endSequin << ","
                  << CsvOptional(r.resumedAfter) << "," << CsvOptional(r.continuesRun) << ",1,"
                  << r.SequinsWorked() << "," << r.workedMs / 1000 << "," << r.stoodMs / 1000 << ","
                  << r.stalls << "\n";
    // The nine commas after the key pass over the eight columns from machine to continues_run,
    // which have no meaning for a total, and lead to runs. A column added to the header in that
    // span needs one more comma here.
    const auto totalsRow = [](const char* row, const std::string& key, const HistoryTotals& t) {
        std::cout << row << "," << Csv(key) << ",,,,,,,,," << t.runs << "," << t.sequins << ","
                  << t.workedMs / 1000 << "," << t.stoodMs / 1000 << "," << t.stalls << "\n";
    };
    for (const auto& [design, totals] : TotalsPerDesign(runs))
        totalsRow("design", design, totals);
    for (const auto& [day, totals] : TotalsPerDay(runs))
        totalsRow("day", day, totals);
}

// The map is ordered by its key, so the rows come out sorted by design name or by day. The heading
// and the rows repeat the same widths and must be changed together. A key longer than 24
// characters is not cut; it pushes its row to the right.
void PrintTotals(const char* title, const std::map<std::string, HistoryTotals>& totals) {
    std::cout << "\n" << title << "\n";
    std::cout << std::left << std::setw(24) << "" << std::right << std::setw(6) << "runs"
              << std::setw(10) << "sequins" << std::setw(11) << "worked" << std::setw(11) << "stood"
              << std::setw(8) << "stalls"
              << "\n";
    for (const auto& [key, t] : totals)
        std::cout << std::left << std::setw(24) << key << std::right << std::setw(6) << t.runs
                  << std::setw(10) << t.sequins << std::setw(11) << DurationText(t.workedMs)
                  << std::setw(11) << DurationText(t.stoodMs) << std::setw(8) << t.stalls << "\n";
}

// With no runs the two totals tables still appear, as headings without rows.
void PrintText(const std::vector<RecordedRun>& runs) {
    std::cout << "Runs\n";
    if (runs.empty())
        std::cout << "  none recorded\n";
    for (const RecordedRun& run : runs)
        std::cout << "  " << RunLine(run) << "\n";
    PrintTotals("Per design", TotalsPerDesign(runs));
    PrintTotals("Per day", TotalsPerDay(runs));
}

// Takes "--option VALUE" out of `args`; false when the option lacks its
// value or is given twice.
bool TakeValue(std::vector<std::string>& args, const std::string& option, std::string& value) {
    // Stays set after the first match, so that a second one is refused instead of replacing the
    // value.
    bool seen = false;
    // The iterator moves on only when nothing was taken, because erase already returns the element
    // after the removed pair. On false, `args` and `value` may be changed in part, so the caller
    // has to give up.
    for (auto it = args.begin(); it != args.end();) {
        if (*it != option) {
            ++it;
            continue;
        }
        if (seen || it + 1 == args.end())
            return false;
        // The value is taken whatever it looks like. With "--since --until X", since becomes
        // "--until" and X is left over, which RunHistory then refuses.
        value = *(it + 1);
        seen = true;
        it = args.erase(it, it + 2);
    }
    return true;
}

} // namespace

// Works on a copy of the arguments: every recognised option is taken out of it, and whatever
// remains is an error.
int RunHistory(const std::vector<std::string>& given) {
    const CliCommand& command = *FindCommand("history");
    std::vector<std::string> args = given;
    HistoryFilter filter;
    // Options with a value go before the flags, so a value that looks like a flag stays a value:
    // "--design --json" filters on a design named --json and does not switch to JSON.
    if (!TakeValue(args, "--since", filter.since) || !TakeValue(args, "--until", filter.until) ||
        !TakeValue(args, "--design", filter.design))
        return UsageError(command);
    const int json = TakeFlag(args, "--json");
    const int csv = TakeFlag(args, "--csv");
    // A negative count from TakeFlag is a usage error, as is asking for both formats. The command
    // has no plain arguments, so anything left over is refused too.
    if (json < 0 || csv < 0 || (json && csv) || !args.empty())
        return UsageError(command);
    // An empty string stands for a date not given and skips the test.
    for (const std::string* date : {&filter.since, &filter.until})
        if (!date->empty() && !IsRecordDate(*date)) {
            ReportError("'" + *date + "' is not a date (YYYY-MM-DD)");
            return EXIT_USAGE;
        }

    std::vector<RecordedRun> runs;
    const std::string path = DefaultRecordPath();
    // Passing an error code selects the form of exists that does not throw.
    std::error_code error;
    // No record yet: no run was worked on this PC.
    if (std::filesystem::exists(path, error)) {
        // The record is needed only inside this block; the printing below works from `runs` alone.
        // ReadRuns is not tried when Open fails, and either failure is explained by the same Error
        // text.
        ProductionRecord record;
        if (!record.Open(path, true) || !ReadRuns(record, filter, runs)) {
            ReportError("cannot read the production record " + path + ": " + record.Error());
            return EXIT_REFUSED;
        }
    }
    if (json)
        PrintJson(runs);
    else if (csv)
        PrintCsv(runs);
    else
        PrintText(runs);
    return EXIT_OK;
}
