/*
 * Lets the operator pick or type the path of a serial line and hands it to the m_openLine
 * callback, which does the opening. The constructor turns the given situation into the texts of
 * the path, current line and explanation boxes. Picking a list entry fills in the path and what is
 * known about the line, while OnOK checks the path, calls the callback and shows its outcome.
 * Handlers read the controls into the members with UpdateData(true), change the members, then show
 * them with UpdateData(false).
 */
#include "dialogs/MachineLine.h"

#include "platform/serial/SerialDiagnosis.h"

#include <utility>

namespace {

const char* const LINE_SERVES = "The line is open and the machine answered ready.";
const char* const NO_LINES =
    "No serial line was found on this computer. Type the path of one above (the machine "
    "emulator prints the path of its pseudo-terminal) and press Open.";
const char* const NO_PATH = "Choose a line from the list or type its path, then press Open.";

// Returns an empty string for blank text. For "  /dev/ttyUSB0" and a newline, first is 2 and last
// is 13, so 12 characters are kept.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

DialogTemplate CMachineLine::MakeTemplate(const std::vector<platform::SerialLineEntry>& lines) {
    std::vector<std::string> items;
    // One item per line in the same order, so a list index is also an index into
    // m_situation.lines; sorting or filtering here would break OnSelectionChange and OnInitDialog.
    for (const platform::SerialLineEntry& line : lines)
        items.push_back(line.label());
    DialogTemplate t;
    t.templateId = IDD;
    t.titleBar = true;
    t.caption = "Machine line";
    t.fontFace = "System";
    t.fontPoints = 10;
    t.width = 320;
    t.height = 188;
    t.controls = {
        StaticText("Serial lines on this computer", {8, 6, 200, 9}),
        ComboBox(IDC_LINE_LIST, std::move(items), {8, 17, 304, 120}),
        StaticText("Line to open", {8, 37, 60, 9}),
        EditBox(IDC_LINE_PATH, {70, 35, 242, 12}),
        StaticText("In use now", {8, 53, 60, 9}),
        EditBox(IDC_CURRENT, {70, 52, 242, 12}, STYLE_READ_ONLY),
        EditBox(IDC_EXPLANATION, {8, 69, 304, 90},
                STYLE_READ_ONLY | STYLE_BORDERED | STYLE_MULTI_LINE),
        PushButton(IDC_OPEN, "Open", {182, 164, 62, 18}, STYLE_DEFAULT),
        PushButton(IDC_CLOSE, "Close", {250, 164, 62, 18}),
    };
    return t;
}

// The base class is built first, so MakeTemplate still sees the lines before `situation` is moved
// into m_situation. From then on the parameter is moved from, and the body reads the member.
CMachineLine::CMachineLine(Situation situation, OpenLine openLine, wxWindow* pParent)
    : DialogBase(MakeTemplate(situation.lines), pParent), m_situation(std::move(situation)),
      m_openLine(std::move(openLine)) {
    m_strPath = m_situation.current.path;
    m_strCurrent = CurrentLineText(m_situation.current);
    std::string text = m_situation.explanation.empty() ? LINE_SERVES : m_situation.explanation;
    if (m_situation.lines.empty())
        text += "\n\n" + std::string(NO_LINES);
    m_strExplanation = ExplanationText(text);
}

std::string CMachineLine::CurrentLineText(const platform::PortDevice& device) {
    using S = platform::PortDeviceSource;
    switch (device.source) {
    case S::CommandLine:
        return device.path + " (--port)";
    case S::Environment:
        return device.path + " (TESSARO_PORT)";
    case S::Remembered:
        return device.path + " (chosen here)";
    case S::Session:
        return device.path + " (opened here for this session)";
    case S::ComDefault:
        return device.path + " (COM1, the default)";
    case S::AbsolutePath:
        return device.path;
    case S::None:
        // Without a source the path is not shown, whatever it holds.
        break;
    }
    return "none";
}

std::string CMachineLine::PrecedenceNote(const platform::PortDevice& device) {
    using S = platform::PortDeviceSource;
    const char* setting = device.source == S::CommandLine   ? "--port"
                          : device.source == S::Environment ? "TESSARO_PORT"
                                                            : nullptr;
    if (setting == nullptr)
        return {};
    return std::string("This session's line is set by ") + setting +
           ", which wins over a line chosen here: a line opened here is kept for the starts "
           "without --port and TESSARO_PORT, and this session stays on " +
           device.path + ".";
}

// Builds the note from m_situation.current, so that must be up to date before the call.
std::string CMachineLine::ExplanationText(const std::string& text) const {
    const std::string note = PrecedenceNote(m_situation.current);
    if (note.empty())
        return text;
    return text.empty() ? note : note + "\n\n" + text;
}

bool CMachineLine::OnInitDialog() {
    DialogBase::OnInitDialog();
    // The line in use is shown selected when the list has it.
    for (size_t i = 0; i < m_situation.lines.size(); ++i) {
        // The first entry with the same path wins. A line missing from the list, such as a typed
        // pseudo-terminal, selects nothing here and still shows in the path box.
        if (m_situation.lines[i].path == m_situation.current.path) {
            m_cbLines.SetCurSel(static_cast<int>(i));
            break;
        }
    }
    return true;
}

void CMachineLine::DoDataExchange(DataExchange& dx) {
    dx.Control(IDC_LINE_LIST, m_cbLines);
    dx.Text(IDC_LINE_PATH, m_strPath);
    dx.Text(IDC_CURRENT, m_strCurrent);
    dx.Text(IDC_EXPLANATION, m_strExplanation);
}

void CMachineLine::OnSelectionChange(int id) {
    if (id != IDC_LINE_LIST)
        return;
    const int selection = m_cbLines.GetCurSel();
    // Covers both no selection, a negative index, and an index beyond the known lines, before it
    // is used as a subscript.
    if (selection < 0 || selection >= static_cast<int>(m_situation.lines.size()))
        return;
    UpdateData(true);
    const platform::SerialLineEntry& line = m_situation.lines[static_cast<size_t>(selection)];
    m_strPath = line.path;
    std::string text = line.path + ": " + line.description + ".";
    if (!line.warning.empty())
        text += "\n\n" + line.warning;
    // This check is made at each pick, unlike the description and warning, which come from the
    // list given at opening. Nothing is opened yet.
    if (const std::string check = platform::CheckLineBeforeOpening(line.path); !check.empty())
        text += "\n\n" + check;
    m_strExplanation = ExplanationText(text);
    UpdateData(false);
}

// Doesn't pass on to the base class: the dialog ends here when the attempt says it is done, and
// otherwise stays open for another try.
void CMachineLine::OnOK() {
    UpdateData(true);
    const std::string path = Trimmed(m_strPath);
    // The empty test must come first, as front() on an empty string is undefined. "COM1" is
    // refused here, while " /dev/pts/3 " passes once trimmed.
    if (path.empty() || path.front() != '/') {
        m_strExplanation = ExplanationText(path.empty() ? std::string(NO_PATH)
                                                        : "\"" + path +
                                                              "\" is not a device path: a line's "
                                                              "path begins with /, as "
                                                              "/dev/ttyUSB0 does.");
        UpdateData(false);
        return;
    }
    const MachineLineAttempt attempt = m_openLine(path);
    m_bOpened = true;
    // Set before ExplanationText runs below, so the precedence note speaks of the line now in use.
    // That line can differ from `path`: with --port the session keeps its own, and the two boxes
    // then show different paths.
    m_situation.current = attempt.current;
    m_strPath = path;
    m_strCurrent = CurrentLineText(attempt.current);
    m_strExplanation =
        ExplanationText(attempt.explanation.empty() ? LINE_SERVES : attempt.explanation);
    UpdateData(false);
    if (attempt.done)
        EndDialog(IDOK);
}
