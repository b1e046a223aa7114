#include "MenuBarGlue.h"

#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/menu.h>

namespace platform {

namespace {

GtkMenuShell* NativeMenuBar(wxMenuBar* menuBar) {
    GtkWidget* widget = menuBar != nullptr ? menuBar->GetHandle() : nullptr;
    return (widget != nullptr && GTK_IS_MENU_SHELL(widget)) ? GTK_MENU_SHELL(widget) : nullptr;
}

// True when the event being handled is a pointer motion or crossing.
bool PointerSlideOpenedIt() {
    GdkEvent* event = gtk_get_current_event();
    if (event == nullptr)
        return false;
    const GdkEventType type = gdk_event_get_event_type(event);
    gdk_event_free(event);
    return type == GDK_MOTION_NOTIFY || type == GDK_ENTER_NOTIFY || type == GDK_LEAVE_NOTIFY;
}

} // namespace

wxMenu* AppendDirectCommand(wxFrame* frame, wxMenuBar* menuBar, const std::string& title,
                            int toolkitId) {
    auto* menu = new wxMenu;
    menuBar->Append(menu, wxString::FromUTF8(title));
    frame->Bind(wxEVT_MENU_OPEN, [frame, menuBar, menu, toolkitId](wxMenuEvent& event) {
        event.Skip();
        if (event.GetMenu() != menu)
            return;
        // A click or a key opens the entry; the pointer sliding onto it from
        // an open menu only closes the menus, as sliding over a plain
        // command entry runs nothing.
        const bool slidOnto = PointerSlideOpenedIt();
        // Closing the menu from inside its own opening confuses GTK: do it
        // once the opening is over, then run the command.
        frame->CallAfter([frame, menuBar, toolkitId, slidOnto] {
            CloseMenuBar(menuBar);
            if (slidOnto)
                return;
            wxCommandEvent command(wxEVT_MENU, toolkitId);
            command.SetEventObject(frame);
            frame->GetEventHandler()->ProcessEvent(command);
        });
    });
    return menu;
}

void AppendMarkEntry(wxMenuBar* menuBar, const std::string& text, bool checked, bool grayed) {
    GtkMenuShell* shell = NativeMenuBar(menuBar);
    if (shell == nullptr)
        return;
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
        state.checked =
            state.isCheckItem && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
        entries.push_back(state);
    }
    g_list_free(children);
    return entries;
}

bool MenuBarEntryCentre(wxMenuBar* menuBar, int index, int& screenX, int& screenY) {
    GtkMenuShell* shell = NativeMenuBar(menuBar);
    if (shell == nullptr)
        return false;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    GList* node = g_list_nth(children, index);
    GtkWidget* item = node != nullptr ? GTK_WIDGET(node->data) : nullptr;
    g_list_free(children);
    if (item == nullptr || !gtk_widget_get_mapped(item))
        return false;
    GtkAllocation allocation;
    gtk_widget_get_allocation(item, &allocation);
    GdkWindow* window = gtk_widget_get_window(item);
    int originX = 0;
    int originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    // Items without a window of their own are placed in their parent's window.
    screenX = originX + allocation.x + allocation.width / 2;
    screenY = originY + allocation.y + allocation.height / 2;
    return true;
}

} // namespace platform
