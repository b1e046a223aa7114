// An anonymous in-memory file holding the fuzzer's input, so the real
// descriptor-based readers run without touching the disk.
#pragma once

#include "design/DesignFileIO.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

inline UniqueFd MemoryFileWith(const std::uint8_t* data, std::size_t size) {
    UniqueFd fd(::memfd_create("design-fuzz", MFD_CLOEXEC));
    if (!fd.IsOpen())
        std::abort();
    if (size > 0 && !WriteAllAt(fd.Get(), 0, data, size).ok)
        std::abort();
    return fd;
}
