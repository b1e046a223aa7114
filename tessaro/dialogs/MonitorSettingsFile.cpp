/*
 * Keeps a single monitor type in a small binary file, using POSIX descriptors. The writer builds
 * the whole image in memory and then puts it out; the reader fetches just the four bytes it needs.
 * Both create the parent folder first and convert byte by byte, so the file does not depend on the
 * byte order of the computer.
 */
#include "dialogs/MonitorSettingsFile.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Shifts an unsigned copy, so negative values are well defined too: 258 becomes 02 01 00 00 and -1
// becomes four FF bytes.
void PutLittleEndian(std::uint8_t* out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

// Errors are dropped because the open that follows fails if the folder is not there. A bare file
// name has no parent and needs no folder.
void CreateParentFolder(const std::filesystem::path& path) {
    std::error_code ignored;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ignored);
    }
}

} // namespace

bool WriteMonitorSettingsFile(const std::filesystem::path& path, std::int32_t monitorType) {
    std::array<std::uint8_t, MONITOR_FILE_SIZE> bytes{};
    for (std::size_t copy = 0; copy < MONITOR_FILE_COPIES; ++copy) {
        PutLittleEndian(bytes.data() + MONITOR_FILE_VALUE_OFFSET + 4 * copy, monitorType);
    }
    CreateParentFolder(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may take only part of the bytes, so the next one goes on from `written`.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // Closing can report a write error that came late, so it counts towards success.
    const bool closed = ::close(fd) == 0;
    return written == bytes.size() && closed;
}

bool ReadMonitorSettingsFile(const std::filesystem::path& path, std::int32_t& monitorType) {
    monitorType = 0;
    CreateParentFolder(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    std::array<std::uint8_t, 4> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        // A short file is fine: with 514 bytes, two are read and the next read returns 0.
        const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got,
                                  static_cast<off_t>(MONITOR_FILE_VALUE_OFFSET + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break; // the file ends here: the remaining bytes stay zero
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        bits |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    }
    const auto value = static_cast<std::int32_t>(bits);
    // 2 stays 2 and 3 becomes 0, but -1 stays -1, so callers must allow for negative types.
    monitorType = value < 3 ? value : 0;
    return true;
}
