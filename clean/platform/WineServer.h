// Whether Wine's server runs for a prefix. The server keeps the prefix's
// registry in memory and writes it back when it ends, so the tool changes
// nothing while one may run.
//
// The server's folder is named after the prefix folder's device and inode,
// server-<dev>-<ino> in hexadecimal, and lies in one of two places:
//   * <tmp>/<name>/ where <name> is written in the prefix's file
//     "wineserver" (Debian's wine; <tmp> is $TMPDIR, else /tmp);
//   * /tmp/.wine-<uid>/ (upstream Wine).
// A server listens on the folder's "socket" and works in that folder, so a
// server started with another TMPDIR is still found by its working folder.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace winepfx {

// Every socket path a server of the prefix may listen on. Fails (false)
// when the prefix's "wineserver" file exists but cannot be read, so the
// places cannot all be known.
bool WineServerSocketPaths(const std::filesystem::path& prefix,
                           std::vector<std::filesystem::path>& paths);

// A wineserver process of this user works in the prefix's server folder
// (wherever that lies), as /proc shows it.
bool WineServerProcessRunning(const std::filesystem::path& prefix);

// True when such a process runs, or unless every place is ruled out: no socket there, or a socket
// that refuses the connection (left over from a server that ended). A socket that cannot be
// examined counts as a running server.
bool DefaultWineServerRunning(const std::filesystem::path& prefix);

using ServerRunningCheck = std::function<bool(const std::filesystem::path& prefix)>;
// Installs a check (tests); an empty function restores the default.
// Returns the previous one.
ServerRunningCheck SetServerRunningCheck(ServerRunningCheck check);
bool WineServerRunning(const std::filesystem::path& prefix);

// Throws ECleanError naming the prefix when its server may run.
void RefuseWhileServerRuns();

} // namespace winepfx
