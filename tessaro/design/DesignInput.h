// Opening the file a user names as a design: it must be a regular file (a
// pipe, a device or a folder is refused in words that say so, before any
// byte is read), and a design on read-only media is opened for reading.
#pragma once

#include "design/DesignFileIO.h"
#include "design/DesignResult.h"

#include <string>

// Opens `path` for reading; refuses anything but a regular file. A FIFO is
// never waited on.
UniqueFd OpenDesignInput(const std::string& path, DesignResult& result);

struct DesignOpen {
    DesignResult result;
    UniqueFd fd;
    // Opened for reading only: the file or its file system refuses writes.
    // The design can be worked, but its settings cannot be kept with it,
    // and the repeat step cannot rebuild it in place.
    bool readOnly = false;
    std::string notice; // with readOnly: one sentence for the operator
};

// Opens a design for a load: for reading and writing, or, when the file or
// its file system refuses writing (EROFS, EACCES, EPERM), for reading only,
// saying so. Refuses anything but a regular file.
DesignOpen OpenDesignForLoad(const std::string& path);

// Test seam: the next opens for writing of design files fail with `error`
// (EROFS, say) as on read-only media; 0 switches it off.
void InjectReadOnlyMediaForTesting(int error);
