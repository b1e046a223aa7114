// Machine line dialog: the serial lines present on this computer, the line
// in use with where it was chosen and the whole explanation of why it cannot
// serve, and a path to open instead (chosen from the list or typed, such as
// an emulator's pseudo-terminal).
#pragma once

#include "platform/dialog/DialogBase.h"
#include "platform/serial/PortNames.h"
#include "platform/serial/SerialLines.h"

#include <functional>
#include <string>
#include <vector>

// What came of opening a line: the line in use afterwards, why it cannot
// serve (empty when it serves) and what its adapter costs a run (empty when
// nothing); `done` ends the dialog.
struct MachineLineAttempt {
    platform::PortDevice current;
    std::string explanation;
    std::string adapterCost;
    bool done = false;
};

class CMachineLine : public DialogBase {
public:
    enum {
        IDD = 161,
        IDC_LINE_LIST = 1101,
        IDC_LINE_PATH = 1102,
        IDC_CURRENT = 1103,
        IDC_EXPLANATION = 1104,
        IDC_OPEN = IDOK,
        IDC_CLOSE = IDCANCEL,
    };

    // The situation when the dialog opens.
    struct Situation {
        std::vector<platform::SerialLineEntry> lines;
        platform::PortDevice current;
        std::string explanation; // why the line in use cannot serve; empty: it serves
        std::string adapterCost; // what its adapter costs a run; empty: nothing
    };
    // Opens the line at the path (the window's part: remember it, reopen the
    // port, ask the machine) and says what came of it.
    using OpenLine = std::function<MachineLineAttempt(const std::string& path)>;

    CMachineLine(Situation situation, OpenLine openLine, wxWindow* pParent = nullptr);

    ComboBoxControl m_cbLines;
    std::string m_strPath;
    std::string m_strCurrent;
    std::string m_strExplanation;
    // True once a line was opened from the dialog.
    bool m_bOpened = false;

    bool OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    // "Open" and Enter: open the path in the box; the dialog stays open with
    // the explanation when the line cannot serve.
    void OnOK() override;
    // A line picked from the list goes into the path box, with what is
    // known against it before it is opened.
    void OnSelectionChange(int id) override;

    static DialogTemplate MakeTemplate(const std::vector<platform::SerialLineEntry>& lines);
    // "/dev/ttyUSB0 (chosen here)", "/dev/pts/3 (--port)", ...
    static std::string CurrentLineText(const platform::PortDevice& device);
    // For a line set by --port or TESSARO_PORT: that it wins over a choice
    // made here. Empty otherwise.
    static std::string PrecedenceNote(const platform::PortDevice& device);

private:
    // Why the line cannot serve, or that it serves, then its adapter's cost.
    static std::string LineStateText(const std::string& explanation,
                                     const std::string& adapterCost);
    // The explanation box: the precedence note, then `text`.
    std::string ExplanationText(const std::string& text) const;

    Situation m_situation;
    OpenLine m_openLine;
};
