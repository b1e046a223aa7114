/*
 * Decides whether a Wine server is running for a prefix, and stops registry changes while one is.
 * The default check first looks through /proc for a server process working in the prefix's server
 * folder, then tries the sockets where such a server would listen. Both rely on the folder name
 * built from the prefix's device and inode. A socket whose state stays unclear counts as a running
 * server. An installed check replaces the whole default one.
 */
#include "platform/WineServer.h"

#include "platform/CleanError.h"
#include "platform/Prefix.h"
#include "platform/Text.h"
#include "platform/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace winepfx {

namespace fs = std::filesystem;

namespace {

// The name Debian's wine wrote into the prefix, without its line end; empty
// when the prefix has no such file. False when the file cannot be read.
bool ReadServerFolderName(const fs::path& prefix, std::string& name) {
    name.clear();
    const int error = ReadWholeFile(prefix / "wineserver", name);
    // A missing file is the normal case for a prefix without a recorded name, so it is a success
    // with an empty name.
    if (error == ENOENT || error == ENOTDIR) {
        name.clear();
        return true;
    }
    if (error != 0) {
        return false;
    }
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' ')) {
        name.pop_back();
    }
    return true;
}

// Stale is a socket file that nobody listens on. Unknown means the probe could not tell, which the
// caller treats like Listening.
enum class SocketState { Absent, Stale, Listening, Unknown };

SocketState ProbeSocket(const fs::path& socketPath) {
    struct stat info {};
    if (lstat(socketPath.c_str(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? SocketState::Absent : SocketState::Unknown;
    }
    const std::string text = socketPath.string();
    sockaddr_un address{};
    // sun_path has a fixed size and must also hold the closing null character, so a path that just
    // fills it is refused too.
    if (text.size() >= sizeof address.sun_path) {
        return SocketState::Unknown;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return SocketState::Unknown;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Saved before close, which may change errno.
    const int error = errno;
    close(fd);
    if (connected) {
        return SocketState::Listening;
    }
    // The socket file is there but no process accepts connections on it, as after a server that
    // was killed.
    if (error == ECONNREFUSED) {
        return SocketState::Stale;
    }
    // ENOENT here means the socket vanished between lstat and connect.
    return error == ENOENT ? SocketState::Absent : SocketState::Unknown;
}

// The server's folder name for the prefix: server-<dev>-<ino> in hexadecimal.
bool ServerFolderName(const fs::path& prefix, std::string& name) {
    // stat follows links, so a prefix reached through a symbolic link gives the same name as the
    // folder itself. Device 2049 and inode 6699 give server-801-1a2b.
    struct stat info {};
    if (stat(prefix.c_str(), &info) != 0) {
        return false;
    }
    char folder[96];
    std::snprintf(folder, sizeof folder, "server-%llx-%llx",
                  static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    name = folder;
    return true;
}

// Picks the process folders out of /proc, which also holds entries such as "self" and "meminfo".
bool IsNumber(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

// A server works in its own folder, so it is found by its working folder
// whatever TMPDIR it was started with; its socket may lie anywhere.
bool WineServerProcessRunning(const fs::path& prefix) {
    std::string folder;
    if (!ServerFolderName(prefix, folder)) {
        return false;
    }
    DIR* proc = opendir("/proc");
    // Without /proc this test finds nothing, and the socket test in DefaultWineServerRunning has
    // to decide.
    if (proc == nullptr) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = readdir(proc)) {
        const std::string_view pid(entry->d_name);
        if (!IsNumber(pid)) {
            continue;
        }
        const fs::path process = fs::path("/proc") / std::string(pid);
        std::string comm;
        // Compares only the beginning, since the text in comm ends with a line feed and the
        // program name may carry a suffix. A process that ended meanwhile fails the read and is
        // skipped.
        if (ReadWholeFile(process / "comm", comm) != 0 || comm.rfind("wineserver", 0) != 0) {
            continue;
        }
        char cwd[4096];
        // readlink adds no closing null character, so one byte is kept free for it.
        const ssize_t length = readlink((process / "cwd").c_str(), cwd, sizeof cwd - 1);
        if (length <= 0) {
            continue; // another user's process, or one that just ended
        }
        cwd[length] = '\0';
        if (fs::path(cwd).filename() == folder) {
            found = true;
            break;
        }
    }
    closedir(proc);
    return found;
}

namespace {

// Holds the installed check; it starts out empty, which selects the default one.
ServerRunningCheck& InstalledCheck() {
    static ServerRunningCheck check;
    return check;
}

} // namespace

// A false result means the list may be incomplete, not that it is empty, so callers must not take
// it as proof that no server runs.
bool WineServerSocketPaths(const fs::path& prefix, std::vector<fs::path>& paths) {
    paths.clear();
    std::string folder;
    if (!ServerFolderName(prefix, folder)) {
        // Relies on errno still being the one stat set in ServerFolderName, so no other call may
        // come between.
        return errno == ENOENT; // no prefix, no server
    }

    std::string name;
    const bool known = ReadServerFolderName(prefix, name);
    if (!name.empty()) {
        std::vector<fs::path> roots;
        if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') {
            roots.emplace_back(tmp);
        }
        // A server started with another TMPDIR is still found in the default.
        if (roots.empty() || roots.front() != fs::path("/tmp")) {
            roots.emplace_back("/tmp");
        }
        for (const auto& root : roots) {
            paths.push_back(root / name / folder / "socket");
        }
    }
    // This per-user location is listed whether or not the prefix records a folder name. For user
    // id 1000 it is /tmp/.wine-1000/server-801-1a2b/socket with the folder name from the example
    // above.
    paths.push_back(fs::path("/tmp") / (".wine-" + std::to_string(getuid())) / folder / "socket");
    return known;
}

bool DefaultWineServerRunning(const fs::path& prefix) {
    if (WineServerProcessRunning(prefix)) {
        return true;
    }
    std::vector<fs::path> paths;
    // If the places to look are not fully known, a server is assumed: a refused change can be
    // tried again, while a change made under a running server would be lost.
    if (!WineServerSocketPaths(prefix, paths)) {
        return true;
    }
    for (const auto& path : paths) {
        const SocketState state = ProbeSocket(path);
        // Absent and stale sockets let the search go on; only when all the paths are one or the
        // other is the answer no.
        if (state == SocketState::Listening || state == SocketState::Unknown) {
            return true;
        }
    }
    return false;
}

// Returns the previous check so that a caller can put it back afterwards; passing an empty one
// brings back the default.
ServerRunningCheck SetServerRunningCheck(ServerRunningCheck check) {
    ServerRunningCheck previous = std::move(InstalledCheck());
    InstalledCheck() = std::move(check);
    return previous;
}

bool WineServerRunning(const fs::path& prefix) {
    const auto& check = InstalledCheck();
    return check ? check(prefix) : DefaultWineServerRunning(prefix);
}

// Reports by exception, so it has to be called before a change is written. The answer holds for
// the moment of the call only.
void RefuseWhileServerRuns() {
    const fs::path prefix = PrefixPath();
    if (WineServerRunning(prefix)) {
        throw ECleanError(L"The Wine server is running for the prefix " +
                          Utf8ToWide(prefix.string()) +
                          L"; a change now would be undone when it ends. Close every program of "
                          L"the prefix (or run \"wineserver -k\") and start again.");
    }
}

} // namespace winepfx
