/*
 * Fingerprints a file by its length and a 64-bit FNV-1a digest, and later takes a second
 * fingerprint to compare with the first. Both passes read the whole file, so a check costs as much
 * as the snapshot.
 */
#include "design/SourceSnapshot.h"

#include "design/DesignFileIO.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint64_t FNV_OFFSET = 14695981039346656037ull;
constexpr std::uint64_t FNV_PRIME = 1099511628211ull;

} // namespace

DesignResult TakeSourceSnapshot(int fd, SourceSnapshot& snapshot) {
    snapshot = SourceSnapshot{};
    std::uint64_t digest = FNV_OFFSET;
    std::vector<unsigned char> block(DESIGN_IO_BLOCK);
    off_t offset = 0;
    for (;;) {
        // pread takes its own offset, which leaves the descriptor's position alone for other
        // readers. An interrupted read is repeated at the same offset.
        const ssize_t got = ::pread(fd, block.data(), block.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return DesignResult::Fail(std::string("cannot read the stitch file: ") +
                                      std::strerror(errno));
        if (got == 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            // XOR before multiply, for both passes alike: the order of bytes counts, not just
            // their values.
            digest ^= block[static_cast<std::size_t>(i)];
            digest *= FNV_PRIME;
        }
        offset += got;
    }
    snapshot.size = static_cast<std::int64_t>(offset);
    snapshot.digest = digest;
    return DesignResult::Ok();
}

DesignResult CheckSourceUnchanged(int fd, const SourceSnapshot& before) {
    SourceSnapshot now;
    DesignResult result = TakeSourceSnapshot(fd, now);
    if (!result.ok)
        return result;
    if (now.size != before.size || now.digest != before.digest)
        return DesignResult::Fail(
            "the stitch file changed while it was compiled (another program may still be "
            "writing it), so nothing was made of it: load it again once it is complete");
    return DesignResult::Ok();
}
