// The restart request, one replaceable operation. The default asks the
// system's login manager ("systemctl reboot"); tests install a recorder, so
// no test ever restarts a machine.
#pragma once

#include <functional>

namespace winepfx {

using RestartHandler = std::function<bool(unsigned flags)>;

// Installs a handler; an empty one restores the default. Returns the
// previous handler.
RestartHandler SetRestartHandler(RestartHandler handler);
// flags: the shut-down flags of the request (2: restart).
bool RequestRestart(unsigned flags);

} // namespace winepfx
