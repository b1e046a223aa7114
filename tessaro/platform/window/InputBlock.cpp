/*
 * Disables the enabled top-level windows when a block begins and enables those same windows when
 * it ends. g_blocked makes a repeated call return at once, so blocks do not nest: the first false
 * ends the block however many true calls came before it.
 */
#include "platform/window/InputBlock.h"

#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <vector>

namespace platform {

namespace {
bool g_blocked = false;
// Weak references: a window destroyed during the block reads as null and is skipped when the block
// ends.
std::vector<wxWeakRef<wxWindow>> g_disabledWindows;
} // namespace

void BlockInput(bool block) {
    if (block == g_blocked)
        return;
    g_blocked = block;
    if (block) {
        // A window that is already disabled is not recorded, so ending the block leaves it
        // disabled.
        for (wxWindow* window : wxTopLevelWindows)
            if (window->IsThisEnabled()) {
                window->Disable();
                g_disabledWindows.emplace_back(window);
            }
        wxBeginBusyCursor();
        return;
    }
    for (auto& window : g_disabledWindows)
        if (window)
            window->Enable();
    g_disabledWindows.clear();
    wxEndBusyCursor();
}

bool IsInputBlocked() {
    return g_blocked;
}

void EnableWindow(wxWindow* window, bool enable) {
    if (window != nullptr && window->IsThisEnabled() != enable)
        window->Enable(enable);
}

} // namespace platform
