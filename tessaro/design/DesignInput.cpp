/*
 * Opens design files given by path and accepts regular files only, with a read-only fallback for
 * loading. Both public functions go through OpenRegular, which judges the file by its open
 * descriptor rather than by its path. OpenDesignForLoad tries for write access first and falls
 * back only when writing is what was denied.
 */
#include "design/DesignInput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Nonzero makes OpenDesignForLoad act as if opening for writing had failed with this errno value.
int g_readOnlyError = 0;

const char* KindOfFile(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "no regular file";
}

// Opens without waiting on a FIFO's writer or taking a terminal, then checks
// what was opened.
UniqueFd OpenRegular(const std::string& path, int access, DesignResult& result, int& error) {
    int fd;
    do {
        fd = ::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    error = fd < 0 ? errno : 0;
    // Opening a folder for writing fails here, while opening it read-only succeeds and is caught
    // by the file type check below.
    if (fd < 0 && error == EISDIR) {
        result = DesignResult::Fail("it is a folder, and FILE must be a regular file");
        return UniqueFd();
    }
    if (fd < 0) {
        result = DesignResult::Fail("cannot open " + path + ": " + std::strerror(error));
        return UniqueFd();
    }
    // Takes ownership at once, so the early returns below close the descriptor.
    UniqueFd file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result = DesignResult::Fail("cannot open " + path + ": " + std::strerror(errno));
        return UniqueFd();
    }
    if (!S_ISREG(st.st_mode)) {
        result = DesignResult::Fail(std::string("it is ") + KindOfFile(st.st_mode) +
                                    ", and FILE must be a regular file");
        return UniqueFd();
    }
    // Non-blocking mode was needed only for the open itself; the other status flags are kept.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    result = DesignResult::Ok();
    return file;
}

} // namespace

void InjectReadOnlyMediaForTesting(int error) {
    g_readOnlyError = error;
}

UniqueFd OpenDesignInput(const std::string& path, DesignResult& result) {
    int error = 0;
    return OpenRegular(path, O_RDONLY, result, error);
}

DesignOpen OpenDesignForLoad(const std::string& path) {
    DesignOpen open;
    int error = g_readOnlyError;
    if (error == 0) {
        open.fd = OpenRegular(path, O_RDWR, open.result, error);
        if (open.result.ok)
            return open;
        // A folder, a pipe or a missing file is refused as it is.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return open;
    }
    // Other errors, such as too many open files, say nothing about write permission, so they are
    // returned without a second try.
    if (error != EROFS && error != EACCES && error != EPERM)
        return open;
    // Kept apart from `error`, which the notice below still needs to explain why writing was
    // denied.
    int readError = 0;
    open.fd = OpenRegular(path, O_RDONLY, open.result, readError);
    if (!open.result.ok)
        return open;
    open.readOnly = true;
    open.notice = path + " cannot be written (" + std::strerror(error) +
                  "): it is loaded read-only, so the settings are not kept with it and "
                  "the repeat step cannot rebuild it";
    return open;
}
