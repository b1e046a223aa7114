// The stitch file as a compile began, to tell whether it changed while it
// was compiled: another program still writing it, a copy not yet finished.
// A compile that read such a file would mix old and new records, so it is
// refused instead.
#pragma once

#include "design/DesignResult.h"

#include <cstdint>

struct SourceSnapshot {
    std::int64_t size = 0;
    std::uint64_t digest = 0; // of every byte, so a rewrite of the same size counts
};

// Reads all of `fd` (its file position is left alone).
DesignResult TakeSourceSnapshot(int fd, SourceSnapshot& snapshot);

// Fails, saying so, when `fd` no longer holds what `before` saw.
DesignResult CheckSourceUnchanged(int fd, const SourceSnapshot& before);
