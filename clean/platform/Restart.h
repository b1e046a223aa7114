// The restart request, one replaceable operation. For this tool "the
// system" is the Wine prefix: the default restarts the prefix with
// "wineboot -r" (found on PATH) for the prefix's own WINEPREFIX, and only
// once the prefix's Wine server has ended; the computer itself is never
// restarted. Tests install a recorder, or put a stand-in wineboot first on
// PATH.
#pragma once

#include <functional>
#include <string>

namespace winepfx {

struct RestartOutcome {
    bool done = false;
    std::wstring message; // what was done, or why nothing was
};

using RestartHandler = std::function<RestartOutcome(unsigned flags)>;

// Installs a handler; an empty one restores the default. Returns the
// previous handler.
RestartHandler SetRestartHandler(RestartHandler handler);
// flags: the shut-down flags of the request (2: restart).
RestartOutcome RequestRestart(unsigned flags);

} // namespace winepfx
