#include "platform/Restart.h"

#include "platform/Prefix.h"
#include "platform/Text.h"
#include "platform/WineServer.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace winepfx {

namespace {

// The environment with WINEPREFIX set to the prefix that was cleaned, so
// wineboot restarts that prefix and no other (the prefix may come from
// HOME when WINEPREFIX is unset).
std::vector<std::string> EnvironmentFor(const std::filesystem::path& prefix) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "WINEPREFIX=", 11) != 0) {
            variables.emplace_back(*entry);
        }
    }
    variables.push_back("WINEPREFIX=" + std::filesystem::absolute(prefix).string());
    return variables;
}

// Restarts the prefix: "wineboot -r" simulates a Windows restart (it runs
// the RunOnce entries and the pending renames). Nothing runs through a
// shell.
RestartOutcome RestartPrefix(unsigned flags) {
    (void)flags;
    const std::filesystem::path prefix = PrefixPath();
    const std::wstring shown = Utf8ToWide(prefix.string());
    // A running server holds the registry as it was before the run and
    // would write it back; wineboot would only talk to that server.
    if (WineServerRunning(prefix)) {
        return {false, L"The Wine prefix " + shown +
                           L" was not restarted: its Wine server is running. Close every "
                           L"program of the prefix, then run \"wineboot -r\"."};
    }
    std::vector<std::string> variables = EnvironmentFor(prefix);
    std::vector<char*> environment;
    for (std::string& variable : variables) {
        environment.push_back(variable.data());
    }
    environment.push_back(nullptr);
    char program[] = "wineboot";
    char restart[] = "-r";
    char* arguments[] = {program, restart, nullptr};
    pid_t child = 0;
    // What the user can do when the restart did not happen.
    const std::wstring byHand = L" Restart it by hand: WINEPREFIX=" + shown + L" wineboot -r";
    if (const int error =
            posix_spawnp(&child, program, nullptr, nullptr, arguments, environment.data());
        error != 0) {
        if (error == ENOENT) {
            return {false, L"The Wine prefix " + shown +
                               L" was not restarted: wineboot was not found. Install Wine (it "
                               L"brings wineboot), then restart the prefix by hand: WINEPREFIX=" +
                               shown + L" wineboot -r"};
        }
        return {false, L"The Wine prefix " + shown +
                           L" was not restarted: wineboot cannot be "
                           L"started (" +
                           Utf8ToWide(std::strerror(error)) + L")." + byHand};
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return {false, L"The Wine prefix " + shown +
                               L" may not have been restarted: the "
                               L"end of wineboot was not seen." +
                               byHand};
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {false, L"The Wine prefix " + shown +
                           L" was not restarted: \"wineboot -r\" "
                           L"failed (status " +
                           std::to_wstring(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + L")." +
                           byHand};
    }
    return {true, L"The Wine prefix " + shown + L" was restarted (wineboot -r)."};
}

RestartHandler& Installed() {
    static RestartHandler handler;
    return handler;
}

} // namespace

RestartHandler SetRestartHandler(RestartHandler handler) {
    RestartHandler previous = std::move(Installed());
    Installed() = std::move(handler);
    return previous;
}

RestartOutcome RequestRestart(unsigned flags) {
    const auto& handler = Installed();
    return handler ? handler(flags) : RestartPrefix(flags);
}

} // namespace winepfx
