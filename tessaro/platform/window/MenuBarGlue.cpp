/*
 * Makes menu-bar entries act as commands by reacting to the opening of an empty menu. The frame's
 * menu-open handler asks CurrentOpener what caused the opening, then runs the command, just closes
 * the bar, or shows the prompt and leaves Enter or Space to OnCommandMenuKey. Both routes to a
 * command pass through RunDirectCommand, which defers the work until the current event is over.
 * The remaining functions work directly on the GTK menu shell to add a mark entry, close the bar,
 * or report its entries and their places.
 */
#include "platform/window/MenuBarGlue.h"

#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/menu.h>

namespace platform {

namespace {

// Gives null for a missing menu bar, a missing widget or a widget of another kind, so callers need
// just one check before using GTK menu-shell calls.
GtkMenuShell* NativeMenuBar(wxMenuBar* menuBar) {
    GtkWidget* widget = menuBar != nullptr ? menuBar->GetHandle() : nullptr;
    return (widget != nullptr && GTK_IS_MENU_SHELL(widget)) ? GTK_MENU_SHELL(widget) : nullptr;
}

// What made a command entry's (empty) menu open.
enum class Opener { ClickOrMnemonic, PointerSlide, KeyNavigation };

// Judges by the GDK event being handled at this moment, so it has to be called inside the
// menu-open handler; in a deferred call that event would be gone. No event, a button event or a
// letter key counts as a click or mnemonic.
Opener CurrentOpener() {
    GdkEvent* event = gtk_get_current_event();
    if (event == nullptr)
        return Opener::ClickOrMnemonic;
    Opener opener = Opener::ClickOrMnemonic;
    const GdkEventType type = gdk_event_get_event_type(event);
    if (type == GDK_MOTION_NOTIFY || type == GDK_ENTER_NOTIFY || type == GDK_LEAVE_NOTIFY) {
        opener = Opener::PointerSlide;
    } else if (type == GDK_KEY_PRESS) {
        guint key = 0;
        gdk_event_get_keyval(event, &key);
        switch (key) {
        case GDK_KEY_F10:
        case GDK_KEY_Left:
        case GDK_KEY_Right:
        case GDK_KEY_KP_Left:
        case GDK_KEY_KP_Right:
        case GDK_KEY_Up:
        case GDK_KEY_Down:
        case GDK_KEY_Tab:
            opener = Opener::KeyNavigation;
            break;
        default:
            break;
        }
    }
    // gtk_get_current_event hands out a copy that the caller must free, so every path after the
    // null check has to reach this line.
    gdk_event_free(event);
    return opener;
}

// Holds plain pointers and owns nothing: the frame and the menu bar must still exist when a
// deferred command or a key handler uses them.
struct DirectCommand {
    wxFrame* frame;
    wxMenuBar* menuBar;
    int toolkitId;
};

// Closes the menus once the event being handled is over (closing a menu from
// inside its own opening confuses GTK), then runs the command.
void RunDirectCommand(const DirectCommand& command, bool run) {
    // The command is captured by value, because the caller's copy may be gone by the time the
    // deferred call runs.
    command.frame->CallAfter([command, run] {
        // The bar is closed before the command is sent, so a handler that opens a dialog does not
        // start with a menu still open. With run false this is all that happens.
        CloseMenuBar(command.menuBar);
        if (!run)
            return;
        wxCommandEvent event(wxEVT_MENU, command.toolkitId);
        event.SetEventObject(command.frame);
        command.frame->GetEventHandler()->ProcessEvent(event);
    });
}

// Enter or Space on a command entry reached with the arrow keys runs it.
gboolean OnCommandMenuKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    const auto* command = static_cast<const DirectCommand*>(data);
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
        RunDirectCommand(*command, true);
        // TRUE ends GTK's handling of the key, so the empty menu does not act on it as well; FALSE
        // below leaves arrows, Escape and other keys to GTK.
        return TRUE;
    default:
        return FALSE;
    }
}

void DeleteDirectCommand(gpointer data, GClosure*) {
    delete static_cast<DirectCommand*>(data);
}

} // namespace

wxMenu* AppendDirectCommand(wxFrame* frame, wxMenuBar* menuBar, const std::string& title,
                            int toolkitId, const std::string& prompt) {
    auto* menu = new wxMenu;
    menuBar->Append(menu, wxString::FromUTF8(title));
    const DirectCommand command{frame, menuBar, toolkitId};
    // The key handler gets its own heap copy, owned by the signal connection: GTK calls
    // DeleteDirectCommand when the handler is disconnected, which includes the destruction of the
    // menu widget.
    g_signal_connect_data(menu->m_menu, "key-press-event", G_CALLBACK(OnCommandMenuKey),
                          new DirectCommand(command), DeleteDirectCommand, GConnectFlags(0));
    const wxString help = wxString::FromUTF8(prompt);
    frame->Bind(wxEVT_MENU_OPEN, [menu, command, help](wxMenuEvent& event) {
        // Each direct command binds another handler to the same frame. Without Skip, the handler
        // called first would keep the event from the others, and their entries would do nothing.
        event.Skip();
        if (event.GetMenu() != menu)
            return;
        switch (CurrentOpener()) {
        case Opener::ClickOrMnemonic:
            RunDirectCommand(command, true);
            break;
        case Opener::PointerSlide:
            // Sliding over a plain command entry runs nothing.
            RunDirectCommand(command, false);
            break;
        case Opener::KeyNavigation:
            // Reached with the keyboard: the entry stays highlighted, with
            // its prompt, until Enter runs it or the operator moves on.
            command.frame->CallAfter(
                [frame = command.frame, help] { frame->DoGiveHelp(help, true); });
            break;
        }
    });
    return menu;
}

void AppendMarkEntry(wxMenuBar* menuBar, const std::string& text, bool checked, bool grayed) {
    GtkMenuShell* shell = NativeMenuBar(menuBar);
    if (shell == nullptr)
        return;
    // The new item belongs to the shell once appended. It is added on the GTK side alone, so
    // wxMenuBar does not count it among its menus, while MenuBarEntries does list it. The text is
    // a plain label, so an underscore in it marks no mnemonic.
    GtkWidget* item = gtk_check_menu_item_new_with_label(text.c_str());
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), checked);
    gtk_widget_set_sensitive(item, !grayed);
    gtk_menu_shell_append(shell, item);
    gtk_widget_show(item);
}

void CloseMenuBar(wxMenuBar* menuBar) {
    if (GtkMenuShell* shell = NativeMenuBar(menuBar))
        gtk_menu_shell_cancel(shell);
}

std::vector<MenuBarEntryState> MenuBarEntries(wxMenuBar* menuBar) {
    std::vector<MenuBarEntryState> entries;
    GtkMenuShell* shell = NativeMenuBar(menuBar);
    if (shell == nullptr)
        return entries;
    // The list is a fresh one to be freed here, but the widgets in it still belong to the menu
    // bar.
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* node = children; node != nullptr; node = node->next) {
        GtkWidget* item = GTK_WIDGET(node->data);
        MenuBarEntryState state;
        if (GTK_IS_MENU_ITEM(item)) {
            const gchar* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
            state.label = label != nullptr ? label : "";
        }
        state.sensitive = gtk_widget_get_sensitive(item);
        state.visible = gtk_widget_get_visible(item);
        state.isCheckItem = GTK_IS_CHECK_MENU_ITEM(item);
        // The type test comes first because the cast is valid for check items alone; other entries
        // report unchecked.
        state.checked =
            state.isCheckItem && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
        entries.push_back(state);
    }
    g_list_free(children);
    return entries;
}

// The index counts the shell's children in the order MenuBarEntries returns them, hidden entries
// and mark entries included. On false, screenX and screenY are left untouched.
bool MenuBarEntryCentre(wxMenuBar* menuBar, int index, int& screenX, int& screenY) {
    GtkMenuShell* shell = NativeMenuBar(menuBar);
    if (shell == nullptr)
        return false;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    GList* node = g_list_nth(children, index);
    GtkWidget* item = node != nullptr ? GTK_WIDGET(node->data) : nullptr;
    // Freeing the list here is fine for item, which the menu bar keeps alive.
    g_list_free(children);
    if (item == nullptr || !gtk_widget_get_mapped(item))
        return false;
    GtkAllocation allocation;
    gtk_widget_get_allocation(item, &allocation);
    GdkWindow* window = gtk_widget_get_window(item);
    // With a window origin of 100, an entry at x 40 and a width of 60, the centre is 100 + 40 + 30
    // = 170.
    int originX = 0;
    int originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    // Items without a window of their own are placed in their parent's window.
    screenX = originX + allocation.x + allocation.width / 2;
    screenY = originY + allocation.y + allocation.height / 2;
    return true;
}

} // namespace platform
