/*
 * Fills one read-only box with a single block of text: the constructor has ListText turn the run
 * lines, or the reason they could not be read, into that text, and the data exchange puts it in
 * the box.
 */
#include "dialogs/TodaysRuns.h"

DialogTemplate CTodaysRuns::MakeTemplate() {
    DialogTemplate t;
    t.templateId = IDD;
    t.titleBar = true;
    t.caption = "Today's runs";
    t.fontFace = "System";
    t.fontPoints = 10;
    t.width = 420;
    t.height = 200;
    t.controls = {
        StaticText("Runs this PC worked today (tessaro-cli history shows every day)",
                   {8, 6, 404, 9}),
        EditBox(IDC_RUN_LIST, {8, 17, 404, 155},
                STYLE_READ_ONLY | STYLE_BORDERED | STYLE_MULTI_LINE),
        PushButton(IDC_CLOSE, "Close", {350, 176, 62, 18}, STYLE_DEFAULT),
    };
    return t;
}

CTodaysRuns::CTodaysRuns(const std::vector<std::string>& runs, const std::string& problem,
                         wxWindow* pParent)
    : DialogBase(MakeTemplate(), pParent), m_strRuns(ListText(runs, problem)) {}

std::string CTodaysRuns::ListText(const std::vector<std::string>& runs,
                                  const std::string& problem) {
    // A failure wins over the lines: when both are given, the runs are not shown.
    if (!problem.empty())
        return "The production record cannot be read: " + problem;
    if (runs.empty())
        return "No run was sent to the machine today.";
    std::string text;
    // The break goes in front of a line once the text holds something, so "a" and "b" give two
    // lines with no break after the last.
    for (const std::string& run : runs)
        text += (text.empty() ? "" : "\n") + run;
    return text;
}

void CTodaysRuns::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_RUN_LIST, m_strRuns);
}
