#include "platform/Restart.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace winepfx {

// The login manager restarts the machine; nothing is run through a shell.
static bool AskLoginManager(unsigned flags) {
    (void)flags;
    char program[] = "systemctl";
    char verb[] = "reboot";
    char* arguments[] = {program, verb, nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, arguments, environ) != 0) {
        return false;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

static RestartHandler& Installed() {
    static RestartHandler handler;
    return handler;
}

RestartHandler SetRestartHandler(RestartHandler handler) {
    RestartHandler previous = std::move(Installed());
    Installed() = std::move(handler);
    return previous;
}

bool RequestRestart(unsigned flags) {
    const auto& handler = Installed();
    return handler ? handler(flags) : AskLoginManager(flags);
}

} // namespace winepfx
