// The program's resources as data: command identifiers, the menu, the tool
// bar, the accelerators and the string table. The frame builds its windows
// from these tables; the tests read them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- Resource and command identifiers ----
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDB_SPLASH = 146;

inline constexpr int ID_DESIGN_LOAD = 32779;
inline constexpr int ID_MACHINE = 32772;
inline constexpr int ID_REPEAT = 142;
inline constexpr int ID_INITIALIZE = 32797;
inline constexpr int ID_DISPLAY_SETTING = 156;
inline constexpr int ID_MACHINE_LINE = 32798;
// Help, "Today's runs...": the production record of the day.
inline constexpr int ID_TODAYS_RUNS = 32799;
inline constexpr int ID_COMM_ERROR = 147;
inline constexpr int ID_DESIGN_SETUP = 148;
inline constexpr int ID_DISPLAY_TYPE_MARK = 32790; // menu item 7: empty, grayed, checked
inline constexpr int IDS_DISPLAY_TYPE = 32801;

// Tool-bar buttons 6 to 15: they reach the frame's empty handlers.
inline constexpr int FRAME_ONLY_BUTTONS[] = {32780, 32781, 32782, 32784, 32785,
                                             32786, 32787, 32788, 32795, 32796};

// The framework's standard commands.
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;
inline constexpr int AFX_IDS_APP_TITLE = 57344;
inline constexpr int AFX_IDS_IDLEMESSAGE = 57345;
inline constexpr int ID_INDICATOR_CAPS = 59137;
inline constexpr int ID_INDICATOR_NUM = 59138;
inline constexpr int ID_INDICATOR_SCRL = 59139;

// The toolkit takes command identifiers below 32767 and keeps 4999..5999 for
// itself; the program's identifiers above that range are moved down into
// 6000 and up. Every place that talks to the toolkit converts.
int ToolkitId(int command);
int CommandFromToolkitId(int toolkitId);

// ---- Menu 128 ----
struct MenuItemResource {
    int command = 0;
    std::string text;
    bool grayed = false;
    bool checked = false;
};

// One entry of the menu bar: a plain command (popup empty) or a pop-up.
struct MenuBarEntry {
    int command = 0; // 0 for a pop-up
    std::string text;
    bool grayed = false;
    bool checked = false;
    std::vector<MenuItemResource> popup;
    bool IsPopup() const { return command == 0; }
};

const std::vector<MenuBarEntry>& MainMenu();

// ---- Tool bar 128 ----
inline constexpr int TOOL_BUTTON_WIDTH = 18;
inline constexpr int TOOL_BUTTON_HEIGHT = 15;
inline constexpr int ID_SEPARATOR = 0;

// Buttons in order with separators (ID_SEPARATOR) between them; button k
// shows image k of the tool-bar bitmap.
const std::vector<int>& MainToolBar();
// The buttons alone, in order.
std::vector<int> MainToolBarButtons();

// ---- Accelerators 128 ----
struct AcceleratorResource {
    enum Modifier : unsigned { None = 0, Ctrl = 1, Shift = 2, Alt = 4 };
    unsigned modifiers = None;
    int key = 0; // a letter 'A'..'Z', or one of the keys below
    int command = 0;
};
inline constexpr int KEY_BACKSPACE = 8;
inline constexpr int KEY_DELETE = 127;
inline constexpr int KEY_INSERT = 0x1000;
inline constexpr int KEY_F6 = 0x1006;

const std::vector<AcceleratorResource>& MainAccelerators();

// ---- String table ----
// The text of a string, empty when there is none.
std::string LoadString(int id);
// The status-bar prompt (first line) and the tool tip (after the line break).
std::string CommandPrompt(int command);
std::string CommandToolTip(int command);

// Pieces of the document template string 128.
enum class DocString {
    WindowTitle,
    DocName,
    FileNewName,
    FilterName,
    FilterExt,
    RegFileTypeId,
    RegFileTypeName
};
std::string GetDocString(DocString index);

// The About box's line and the program's version.
inline constexpr const char* ABOUT_VERSION_LINE = "Glimra Tavren Version 3.1.D";
