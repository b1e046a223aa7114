/*
 * Gathers today's runs from the production record as text lines and shows them in a modal dialog,
 * which opens even when there is no record or reading it failed.
 */
#include "shell/TodaysRunsWindow.h"

#include "dialogs/TodaysRuns.h"
#include "record/RunHistory.h"

#include <filesystem>
#include <system_error>

void ShowTodaysRuns(wxWindow* parent) {
    std::vector<std::string> lines;
    std::string problem;
    const std::string path = DefaultRecordPath();
    std::error_code error;
    // No file yet: no run was ever sent from this PC.
    if (std::filesystem::exists(path, error)) {
        ProductionRecord record;
        std::vector<RecordedRun> runs;
        const std::string today = LocalToday();
        // A failed open skips the read, and either failure leaves its reason in record.Error().
        if (record.Open(path, true) && ReadRuns(record, {today, today, ""}, runs))
            for (const RecordedRun& run : runs)
                lines.push_back(RunLine(run));
        else
            problem = record.Error();
    }
    CTodaysRuns dialog(lines, problem, parent);
    dialog.DoModal();
}
