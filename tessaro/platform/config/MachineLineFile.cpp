/*
 * Stores the chosen device path as a single line of text and reads it back. Writing goes to a side
 * file that replaces the real one only once it is complete, so a failed write leaves the earlier
 * choice in place.
 */
#include "platform/config/MachineLineFile.h"

#include "platform/config/ConfigPaths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace platform {

namespace {

// A device path is short; a longer first line is not ours.
constexpr size_t MACHINE_LINE_MAX = 4096;

// Reads errno, so it has to run before a close or unlink can change it.
std::string Failure(const std::string& what, const std::filesystem::path& file) {
    return what + " " + file.string() + ": " + std::strerror(errno);
}

} // namespace

std::string ReadMachineLineChoice(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    // A missing file and an empty one both mean that no choice was made.
    if (!std::getline(in, line))
        return {};
    if (line.empty() || line.front() != '/' || line.size() > MACHINE_LINE_MAX)
        return {};
    return line;
}

bool WriteMachineLineChoice(const std::filesystem::path& file, const std::string& devicePath,
                            std::string& error) {
    // A line break is refused because reading stops at the first one and would return a shortened
    // path.
    if (devicePath.empty() || devicePath.front() != '/' ||
        devicePath.find('\n') != std::string::npos) {
        error = "not a device path: " + devicePath;
        return false;
    }
    if (!EnsureFolderOf(file)) {
        error = Failure("cannot create the folder of", file);
        return false;
    }
    // Lies in the same folder, since a rename cannot cross file systems.
    const std::filesystem::path working = file.string() + ".new";
    const int fd = ::open(working.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = Failure("cannot write", working);
        return false;
    }
    const std::string text = devicePath + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = Failure("cannot write", working);
            ::close(fd);
            ::unlink(working.c_str());
            return false;
        }
        // A write may take only part of the text; the loop goes on from there.
        done += static_cast<size_t>(n);
    }
    // The contents must reach the disk before the rename, or a crash could leave the final name on
    // an empty file.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = Failure("cannot write", working);
        ::unlink(working.c_str());
        return false;
    }
    if (std::rename(working.c_str(), file.c_str()) != 0) {
        error = Failure("cannot replace", file);
        ::unlink(working.c_str());
        return false;
    }
    return true;
}

} // namespace platform
