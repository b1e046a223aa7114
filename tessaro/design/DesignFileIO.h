// Buffered, position-independent file access for the design files (pread and
// pwrite on a descriptor), so a walk, a header rewrite and a look-ahead never
// disturb each other and memory stays at one block whatever the file size.
#pragma once

#include "design/DesignResult.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::size_t DESIGN_IO_BLOCK = 64 * 1024;

// Owns a descriptor and closes it.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    int Release();
    void Reset(int fd = -1);
    // Closes now and reports a failed close (a late write error on some file systems).
    bool Close();

private:
    int m_fd = -1;
};

// Opens `path` with open(2) flags; on failure `result` says why.
UniqueFd OpenDesignPath(const std::string& path, int flags, DesignResult& result, int mode = 0666);

// Sequential reader from a start offset, one block in memory.
class BufferedReader {
public:
    BufferedReader(int fd, std::int64_t offset, std::size_t blockSize = DESIGN_IO_BLOCK);

    // Copies up to n bytes; fewer only at the end of the file or on an error.
    std::size_t Read(void* out, std::size_t n);
    // Makes up to n bytes (n <= block size) available without consuming them;
    // returns how many are there.
    std::size_t Peek(std::size_t n, const std::uint8_t*& data);
    void Skip(std::size_t n);
    void Seek(std::int64_t offset);
    std::int64_t Offset() const { return m_bufferOffset + static_cast<std::int64_t>(m_pos); }
    const DesignResult& Error() const { return m_error; }

private:
    bool Fill(std::size_t wanted);

    int m_fd;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    std::int64_t m_bufferOffset;
    bool m_eof = false;
    DesignResult m_error;
};

// Sequential writer from offset 0, one block in memory; WriteAt patches
// bytes already written (the header after the move list).
class BufferedWriter {
public:
    explicit BufferedWriter(int fd, std::size_t blockSize = DESIGN_IO_BLOCK);

    bool Write(const void* data, std::size_t n);
    bool WriteAt(std::int64_t offset, const void* data, std::size_t n);
    bool Flush();
    // Empties the file and starts again at offset 0.
    bool Restart();
    std::int64_t Offset() const { return m_flushed + static_cast<std::int64_t>(m_used); }
    const DesignResult& Error() const { return m_error; }
    // The file written; read it back only after Flush().
    int Fd() const { return m_fd; }

private:
    int m_fd;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_used = 0;
    std::int64_t m_flushed = 0;
    DesignResult m_error;
};

// Reads exactly n bytes at offset; a short file is reported as such.
DesignResult ReadExactAt(int fd, std::int64_t offset, void* out, std::size_t n, const char* what);
// Writes all n bytes at offset (through the write seam below).
DesignResult WriteAllAt(int fd, std::int64_t offset, const void* data, std::size_t n);

// Test seam: after `bytes` more bytes have been written by the design code,
// every further write fails as if the disk were full. -1 switches it off.
void InjectWriteFailureForTesting(std::int64_t bytes);
