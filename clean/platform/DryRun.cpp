#include "platform/DryRun.h"

#include "platform/Registry.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>

namespace winepfx {

namespace fs = std::filesystem;

namespace {

struct DryRunState {
    bool active = false;
    // Entries as <real path of their folder>/<name>, so one entry reached by
    // two routes is one entry.
    std::set<std::string> removed;
};

DryRunState& State() {
    static DryRunState state;
    return state;
}

// The folder's real path with the entry's own name, not following the
// entry itself (it may be a link); empty when the folder is gone.
std::string EntryKey(const fs::path& folder, const std::string& name) {
    char real[PATH_MAX];
    if (realpath(folder.empty() ? "." : folder.c_str(), real) == nullptr) {
        return {};
    }
    std::string key(real);
    if (key != "/") {
        key += '/';
    }
    return key + name;
}

std::string EntryKey(const fs::path& entry) {
    return EntryKey(entry.parent_path(), entry.filename().string());
}

} // namespace

DryRun::DryRun() {
    State().active = true;
    State().removed.clear();
    ForgetLoadedHives();
}

DryRun::~DryRun() {
    State().active = false;
    State().removed.clear();
    ForgetLoadedHives(); // the cached hives hold the simulated changes
}

bool DryRunActive() {
    return State().active;
}

bool DryRunRemoves(const fs::path& unixEntry) {
    if (!State().active) {
        return false;
    }
    if (const std::string key = EntryKey(unixEntry); !key.empty()) {
        State().removed.insert(key);
    }
    return true;
}

bool DryRunRemovesAt(int dirFd, const char* name) {
    if (!State().active) {
        return false;
    }
    char folder[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(dirFd);
    const ssize_t length = readlink(link.c_str(), folder, sizeof folder - 1);
    if (length > 0) {
        folder[length] = '\0';
        if (const std::string key = EntryKey(fs::path(folder), name); !key.empty()) {
            State().removed.insert(key);
        }
    }
    return true;
}

bool DryRunRemoved(const fs::path& unixEntry) {
    const auto& removed = State().removed;
    if (!State().active || removed.empty()) {
        return false;
    }
    std::string key = EntryKey(unixEntry);
    while (!key.empty()) {
        if (removed.count(key) != 0) {
            return true;
        }
        const auto slash = key.find_last_of('/');
        if (slash == std::string::npos || slash == 0) {
            break;
        }
        key.erase(slash);
    }
    return false;
}

} // namespace winepfx
