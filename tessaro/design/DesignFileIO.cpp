/*
 * Provides the descriptor owner, the buffered reader and writer, and the exact-length transfers
 * used on design files. Reads and writes name their own offset, so the descriptor's shared file
 * position plays no part. All writing, buffered or direct, ends in WriteFully, which retries
 * interrupted calls and applies the test budget. Reader and writer keep their first error and do
 * no more transfers after it; the caller must look at Error(), and must call Flush() before
 * relying on the file's contents.
 */
#include "design/DesignFileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Bytes that may still be written before the simulated disk is full; a negative value means no
// limit. It is shared by all writers in the process.
std::int64_t g_writeBudget = -1;

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// pwrite that honours the write-failure seam and completes short writes.
bool WriteFully(int fd, std::int64_t offset, const std::uint8_t* data, std::size_t n, int& error) {
    while (n > 0) {
        std::size_t chunk = n;
        if (g_writeBudget >= 0) {
            if (g_writeBudget == 0) {
                error = ENOSPC;
                return false;
            }
            // Cuts the write at the budget so that a partial write really happens: with 60 left
            // and 100 asked for, 60 bytes reach the file and the next turn fails with ENOSPC.
            chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(g_writeBudget));
        }
        const ssize_t written = ::pwrite(fd, data, chunk, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        // Charges what the system actually wrote, which can be less than the chunk.
        if (g_writeBudget >= 0)
            g_writeBudget -= written;
        data += written;
        offset += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

void InjectWriteFailureForTesting(std::int64_t bytes) {
    g_writeBudget = bytes;
}

// The source is left without a descriptor, so its destructor closes nothing.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other)
        Reset(other.Release());
    return *this;
}

int UniqueFd::Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

// The result of closing the old descriptor is dropped; use Close() where a failed close must be
// noticed.
void UniqueFd::Reset(int fd) {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

bool UniqueFd::Close() {
    if (m_fd < 0)
        return true;
    const int result = ::close(m_fd);
    // The number is forgotten even when the close fails. The system may already have given it to
    // another file, and a second close would hit that one.
    m_fd = -1;
    return result == 0;
}

// `mode` matters only when the flags create a file. On failure the returned owner is empty.
UniqueFd OpenDesignPath(const std::string& path, int flags, DesignResult& result, int mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        result = DesignResult::Fail("cannot open " + path + ": " + ErrnoText(errno));
    else
        result = DesignResult::Ok();
    return UniqueFd(fd);
}

BufferedReader::BufferedReader(int fd, std::int64_t offset, std::size_t blockSize)
    : m_fd(fd), m_buffer(blockSize), m_bufferOffset(offset) {}

// `wanted` must not exceed the block size. False means the file ended or a read failed; the bytes
// that did arrive stay available.
bool BufferedReader::Fill(std::size_t wanted) {
    if (m_end - m_pos >= wanted)
        return true;
    // Moves the unread rest to the front to make room behind it. With a 65536-byte block and 6
    // bytes left at 65530, those 6 go to 0, m_bufferOffset grows by 65530, and the next read
    // continues at index 6.
    if (m_pos > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
        m_bufferOffset += static_cast<std::int64_t>(m_pos);
        m_end -= m_pos;
        m_pos = 0;
    }
    while (!m_eof && m_error.ok && m_end < wanted) {
        const ssize_t got = ::pread(m_fd, m_buffer.data() + m_end, m_buffer.size() - m_end,
                                    m_bufferOffset + static_cast<std::int64_t>(m_end));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            m_error = DesignResult::Fail("read error: " + ErrnoText(errno),
                                         m_bufferOffset + static_cast<std::int64_t>(m_end));
            break;
        }
        if (got == 0)
            m_eof = true;
        m_end += static_cast<std::size_t>(got);
    }
    return m_end - m_pos >= wanted;
}

std::size_t BufferedReader::Read(void* out, std::size_t n) {
    auto* target = static_cast<std::uint8_t*>(out);
    std::size_t done = 0;
    while (done < n) {
        // Refills only once the buffer is used up, so small reads share one system call per block.
        if (m_pos == m_end && !Fill(1))
            break;
        const std::size_t chunk = std::min(n - done, m_end - m_pos);
        std::memcpy(target + done, m_buffer.data() + m_pos, chunk);
        m_pos += chunk;
        done += chunk;
    }
    return done;
}

// The pointer is good only until the next call that refills, because the bytes may then be moved
// or replaced.
std::size_t BufferedReader::Peek(std::size_t n, const std::uint8_t*& data) {
    n = std::min(n, m_buffer.size());
    Fill(n);
    data = m_buffer.data() + m_pos;
    return std::min(n, m_end - m_pos);
}

// A jump beyond the buffered bytes reads nothing and is not checked against the file's end; the
// next read finds that out.
void BufferedReader::Skip(std::size_t n) {
    if (n <= m_end - m_pos) {
        m_pos += n;
        return;
    }
    Seek(Offset() + static_cast<std::int64_t>(n));
}

// Drops the buffer even if the target lies inside it. The end-of-file mark is cleared, but an
// earlier read error stays.
void BufferedReader::Seek(std::int64_t offset) {
    m_bufferOffset = offset;
    m_pos = m_end = 0;
    m_eof = false;
}

BufferedWriter::BufferedWriter(int fd, std::size_t blockSize) : m_fd(fd), m_buffer(blockSize) {}

bool BufferedWriter::Write(const void* data, std::size_t n) {
    if (!m_error.ok)
        return false;
    const auto* source = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
        // Flushes only when more data needs room, so a block that has just become full waits in
        // memory.
        if (m_used == m_buffer.size() && !Flush())
            return false;
        const std::size_t chunk = std::min(n, m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, source, chunk);
        m_used += chunk;
        source += chunk;
        n -= chunk;
    }
    return true;
}

// After a failure the buffer and m_flushed stay unchanged, and every later write is refused until
// Restart().
bool BufferedWriter::Flush() {
    if (!m_error.ok)
        return false;
    int error = 0;
    if (!WriteFully(m_fd, m_flushed, m_buffer.data(), m_used, error)) {
        m_error = DesignResult::Fail("write error: " + ErrnoText(error), m_flushed);
        return false;
    }
    m_flushed += static_cast<std::int64_t>(m_used);
    m_used = 0;
    return true;
}

bool BufferedWriter::Restart() {
    m_used = 0;
    m_flushed = 0;
    m_error = DesignResult::Ok();
    if (::ftruncate(m_fd, 0) != 0) {
        m_error = DesignResult::Fail("cannot empty the working file: " + ErrnoText(errno), 0);
        return false;
    }
    return true;
}

// Flushing first keeps the order right: bytes still buffered for the same range would otherwise
// overwrite the patch later. Offset() is not affected by the patch itself.
bool BufferedWriter::WriteAt(std::int64_t offset, const void* data, std::size_t n) {
    if (!Flush())
        return false;
    const DesignResult result = WriteAllAt(m_fd, offset, data, n);
    if (!result.ok) {
        m_error = result;
        return false;
    }
    return true;
}

DesignResult ReadExactAt(int fd, std::int64_t offset, void* out, std::size_t n, const char* what) {
    auto* target = static_cast<std::uint8_t*>(out);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got =
            ::pread(fd, target + done, n - done, offset + static_cast<std::int64_t>(done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return DesignResult::Fail(std::string("cannot read ") + what + ": " + ErrnoText(errno),
                                      offset + static_cast<std::int64_t>(done));
        }
        // The offset reported is the first missing byte: asking for 512 bytes at 0 of a 300-byte
        // file gives 300.
        if (got == 0)
            return DesignResult::Fail(std::string("file ends inside the ") + what,
                                      offset + static_cast<std::int64_t>(done));
        done += static_cast<std::size_t>(got);
    }
    return DesignResult::Ok();
}

// A failure reports the start offset, although some of the bytes may already be in the file.
DesignResult WriteAllAt(int fd, std::int64_t offset, const void* data, std::size_t n) {
    int error = 0;
    if (!WriteFully(fd, offset, static_cast<const std::uint8_t*>(data), n, error))
        return DesignResult::Fail("write error: " + ErrnoText(error), offset);
    return DesignResult::Ok();
}
