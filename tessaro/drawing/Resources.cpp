/*
 * Holds the menu, tool bar, accelerators and strings as tables that are built on first use and
 * then handed out by reference, unchanged until the program ends. The string functions all go
 * through LoadString and cut the pieces they need at the line breaks in its text. ToolkitId and
 * CommandFromToolkitId translate command numbers in the two directions and must stay exact
 * opposites for the commands in use.
 */
#include "drawing/Resources.h"

#include <map>

namespace {

// Identifiers from this value up are moved below the toolkit's limit.
constexpr int HIGH_ID_BASE = 32768;
constexpr int HIGH_ID_OFFSET = 26768; // 32768 -> 6000

// A command's text is its prompt, a line break and its tool tip; the IDR_MAINFRAME text is seven
// pieces with a break between them. Empty pieces keep their break, because GetDocString finds a
// piece by counting breaks.
const std::map<int, std::string>& StringTable() {
    static const std::map<int, std::string> table = {
        {IDR_MAINFRAME, "Glimra Tavren\n\nTesso\n\n\nGlimra Tavren.Document\nTesso Document"},
        {ID_DISPLAY_SETTING, "Display program information, version number and copyright\nDisplay "
                             "Setting"},
        {ID_MACHINE, "Display program information, version number and copyright\nMachine"},
        {ID_DESIGN_LOAD, "Display program information, version number and copyright\nDesign Load"},
        {ID_INITIALIZE, "Display program information, version number and copyright\nInitialize"},
        {ID_MACHINE_LINE, "Choose the machine's serial line\nMachine line"},
        {ID_TODAYS_RUNS, "List the runs this PC worked today\nToday's runs"},
        {IDS_DISPLAY_TYPE, "Display type"},
        {AFX_IDS_APP_TITLE, "Glimra Tavren"},
        {AFX_IDS_IDLEMESSAGE, "Ready"},
        // The framework's usual texts for its standard commands and indicators.
        {ID_FILE_NEW, "Create a new document\nNew"},
        {ID_FILE_OPEN, "Open an existing document\nOpen"},
        {ID_FILE_SAVE, "Save the active document\nSave"},
        {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
        {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
        {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
        {ID_EDIT_UNDO, "Undo the last action\nUndo"},
        {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
        {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
        {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
        {ID_INDICATOR_CAPS, "CAP"},
        {ID_INDICATOR_NUM, "NUM"},
        {ID_INDICATOR_SCRL, "SCRL"},
    };
    return table;
}

} // namespace

// Design Load, 32779, becomes 6011, and the standard New command, 57600, becomes 30832. Smaller
// identifiers such as 156 pass unchanged.
int ToolkitId(int command) {
    return command >= HIGH_ID_BASE ? command - HIGH_ID_OFFSET : command;
}

// Anything from 6000 up is taken as moved, so 6011 gives 32779 again. A command of the program's
// own numbered 6000 to 32767 would not survive the round trip: 7000 goes out as 7000 and comes
// back as 33768.
int CommandFromToolkitId(int toolkitId) {
    return toolkitId >= HIGH_ID_BASE - HIGH_ID_OFFSET ? toolkitId + HIGH_ID_OFFSET : toolkitId;
}

// The command value 0 is what makes an entry a pop-up, so a plain entry needs a command other than
// 0.
const std::vector<MenuBarEntry>& MainMenu() {
    static const std::vector<MenuBarEntry> menu = {
        {ID_DESIGN_LOAD, "&Design Load", false, false, {}},
        {ID_MACHINE, "&Machine", false, false, {}},
        {ID_REPEAT, "&Repeat ", false, false, {}},
        {ID_INITIALIZE, "Initialize", false, false, {}},
        {ID_MACHINE_LINE, "Machine &line...", false, false, {}},
        {ID_DISPLAY_SETTING, "Display Setting", false, false, {}},
        {0,
         "&Help",
         false,
         false,
         {{ID_APP_ABOUT, "&Glimra Tavren...", false, false},
          {ID_TODAYS_RUNS, "&Today's runs...", false, false}}},
        {ID_DISPLAY_TYPE_MARK, "", true, true, {}},
    };
    return menu;
}

const std::vector<int>& MainToolBar() {
    // The lambda runs once, on the first call, and later calls return the finished list.
    static const std::vector<int> bar = [] {
        const int buttons[] = {ID_DESIGN_LOAD, ID_MACHINE, ID_INITIALIZE, ID_DISPLAY_SETTING,
                               ID_APP_ABOUT,   32780,      32781,         32782,
                               32784,          32785,      32786,         32787,
                               32788,          32795,      32796};
        std::vector<int> items;
        for (int button : buttons) {
            // A separator goes before every button but the first, so the 15 buttons give 29 items.
            // The order of the buttons also decides which bitmap image each one shows.
            if (!items.empty())
                items.push_back(ID_SEPARATOR);
            items.push_back(button);
        }
        return items;
    }();
    return bar;
}

// Filters by value, so no button may use the identifier 0, which is the separator's.
std::vector<int> MainToolBarButtons() {
    std::vector<int> buttons;
    for (int item : MainToolBar())
        if (item != ID_SEPARATOR)
            buttons.push_back(item);
    return buttons;
}

// Undo, cut, copy and paste each have two key combinations that lead to the same command.
const std::vector<AcceleratorResource>& MainAccelerators() {
    using A = AcceleratorResource;
    static const std::vector<AcceleratorResource> table = {
        {A::Ctrl, 'N', ID_FILE_NEW},           {A::Ctrl, 'O', ID_FILE_OPEN},
        {A::Ctrl, 'S', ID_FILE_SAVE},          {A::Ctrl, 'Z', ID_EDIT_UNDO},
        {A::Ctrl, 'X', ID_EDIT_CUT},           {A::Ctrl, 'C', ID_EDIT_COPY},
        {A::Ctrl, 'V', ID_EDIT_PASTE},         {A::Alt, KEY_BACKSPACE, ID_EDIT_UNDO},
        {A::Shift, KEY_DELETE, ID_EDIT_CUT},   {A::Ctrl, KEY_INSERT, ID_EDIT_COPY},
        {A::Shift, KEY_INSERT, ID_EDIT_PASTE}, {A::None, KEY_F6, ID_NEXT_PANE},
        {A::Shift, KEY_F6, ID_PREV_PANE},
    };
    return table;
}

// Looks up without inserting; an identifier without an entry, such as ID_REPEAT, gives an empty
// prompt and tool tip as well.
std::string LoadString(int id) {
    const auto& table = StringTable();
    const auto it = table.find(id);
    return it == table.end() ? std::string() : it->second;
}

std::string CommandPrompt(int command) {
    const std::string text = LoadString(command);
    // Without a line break find returns npos and substr keeps the whole text, so "Ready" is its
    // own prompt.
    return text.substr(0, text.find('\n'));
}

std::string CommandToolTip(int command) {
    const std::string text = LoadString(command);
    const auto lineBreak = text.find('\n');
    return lineBreak == std::string::npos ? std::string() : text.substr(lineBreak + 1);
}

std::string GetDocString(DocString index) {
    const std::string text = LoadString(IDR_MAINFRAME);
    std::size_t start = 0;
    // Skips one break for each piece before the wanted one: DocName (1) is the empty piece after
    // the first break, FileNewName (2) is "Tesso". Too few breaks give an empty result.
    for (int i = 0; i < static_cast<int>(index); ++i) {
        start = text.find('\n', start);
        if (start == std::string::npos)
            return {};
        ++start;
    }
    // For the last piece find returns npos; the length is then far too large and substr stops at
    // the end of the text.
    return text.substr(start, text.find('\n', start) - start);
}
