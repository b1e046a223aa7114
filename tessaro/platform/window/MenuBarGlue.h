// Menu-bar entries that are plain commands. A GTK menu bar holds only
// menus, so such an entry is an empty menu whose opening closes the menu bar
// again and sends the command: a click or its mnemonic key (Alt+D) runs the
// command as a plain menu-bar entry does. Reached with F10 and the arrow
// keys it stays highlighted until Enter runs it; the pointer sliding onto it
// from an open menu closes the menus and runs nothing. Also the one entry the toolkit
// cannot express: an empty, grayed, checked item on the menu bar itself.
#pragma once

#include <string>
#include <vector>

class wxFrame;
class wxMenu;
class wxMenuBar;

namespace platform {

// Appends an empty menu titled `title` to `menuBar` whose opening sends a
// menu command `toolkitId` to `frame`; `prompt` is shown in the status bar
// while the entry is highlighted. Returns the menu.
wxMenu* AppendDirectCommand(wxFrame* frame, wxMenuBar* menuBar, const std::string& title,
                            int toolkitId, const std::string& prompt);

// Appends an item that cannot be opened or chosen: a check item with the
// given text on the menu bar, drawn checked and grayed as asked.
void AppendMarkEntry(wxMenuBar* menuBar, const std::string& text, bool checked, bool grayed);

// Closes any open menu of the menu bar.
void CloseMenuBar(wxMenuBar* menuBar);

// What the menu bar shows, entry by entry, as the native toolkit holds it.
struct MenuBarEntryState {
    std::string label; // with the mnemonic marker as given ("&Design Load" -> "_Design Load")
    bool sensitive = true;
    bool isCheckItem = false;
    bool checked = false;
    bool visible = true;
};
std::vector<MenuBarEntryState> MenuBarEntries(wxMenuBar* menuBar);

// The centre of the menu-bar entry at `index` in screen coordinates, where
// a click opens it; false when there is no such entry on the screen.
bool MenuBarEntryCentre(wxMenuBar* menuBar, int index, int& screenX, int& screenY);

} // namespace platform
