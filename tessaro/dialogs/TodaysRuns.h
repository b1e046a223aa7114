// Today's runs: the production record of the day on this PC, one line a
// run (time, design, sequins, how it ended, time worked and stood), read
// only, with a Close button.
#pragma once

#include "platform/dialog/DialogBase.h"

#include <string>
#include <vector>

class CTodaysRuns : public DialogBase {
public:
    enum {
        IDD = 163,
        IDC_RUN_LIST = 1201,
        IDC_CLOSE = IDCANCEL,
    };

    // `runs`: one line a run, oldest first; none: the list says so.
    // `problem`: why the record could not be read; empty: it was.
    CTodaysRuns(const std::vector<std::string>& runs, const std::string& problem,
                wxWindow* pParent = nullptr);

    std::string m_strRuns;

    void DoDataExchange(DataExchange& dx) override;
    static DialogTemplate MakeTemplate();
    static std::string ListText(const std::vector<std::string>& runs, const std::string& problem);
};
