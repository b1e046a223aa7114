#include "support/Zip.h"

#include "platform/Text.h"
#include "platform/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

std::wstring SystemText(int aError) {
    return winepfx::Utf8ToWide(std::strerror(aError));
}

std::string ReadSource(const std::wstring& aSource) {
    std::string data;
    const int error = winepfx::ReadWholeFile(winepfx::WideToUtf8(aSource), data);
    if (error == ENOENT || error == EACCES) {
        throw ECleanError(L"Cannot open file \"" + aSource + L"\". " + SystemText(error));
    }
    if (error != 0) {
        throw ECleanError(L"Cannot read file \"" + aSource + L"\". " + SystemText(error));
    }
    return data;
}

// Keeps an existing destination as "<name>.bak" before it is replaced.
void KeepBackup(const std::wstring& aDest, std::optional<std::wstring>& aKeptAs) {
    aKeptAs.reset();
    std::string old;
    const int readError = winepfx::ReadWholeFile(winepfx::WideToUtf8(aDest), old);
    if (readError == ENOENT)
        return;
    const std::wstring backup = aDest + L".bak";
    if (readError != 0)
        throw ECleanError(L"Cannot read file \"" + aDest + L"\" to keep it as \"" + backup +
                          L"\"; it was not replaced. " + SystemText(readError));
    if (const int error = winepfx::ReplaceFileAtomically(winepfx::WideToUtf8(backup), old);
        error != 0)
        throw ECleanError(L"Cannot keep \"" + aDest + L"\" as \"" + backup +
                          L"\"; it was not replaced. " + SystemText(error));
    aKeptAs = backup;
}

// Writes beside the destination and renames over it; a failure leaves the
// destination as it was.
void WriteDestination(const std::wstring& aDest, const std::vector<std::uint8_t>& aData,
                      std::optional<std::wstring>* aKeptAs) {
    if (aKeptAs != nullptr)
        KeepBackup(aDest, *aKeptAs);
    const std::string_view bytes(reinterpret_cast<const char*>(aData.data()), aData.size());
    if (const int error = winepfx::ReplaceFileAtomically(winepfx::WideToUtf8(aDest), bytes);
        error != 0) {
        throw ECleanError(L"Cannot create file \"" + aDest + L"\". " + SystemText(error));
    }
}

} // namespace

std::vector<std::uint8_t> CompressBytes(std::string_view aData) {
    // The bound is the largest size the result can have, so compress2 does not run out of room; it
    // then sets size to the length really used, and the buffer is cut to that.
    uLongf size = compressBound(static_cast<uLong>(aData.size()));
    std::vector<std::uint8_t> out(size);
    const int result = compress2(out.data(), &size, reinterpret_cast<const Bytef*>(aData.data()),
                                 static_cast<uLong>(aData.size()), Z_DEFAULT_COMPRESSION);
    if (result != Z_OK) {
        throw ECleanError(L"Compression failed: " + winepfx::Utf8ToWide(zError(result)));
    }
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> DecompressBytes(std::string_view aData, const std::wstring& aWhere) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        throw ECleanError(aWhere + L": cannot start decompression");
    }
    std::vector<std::uint8_t> out;
    // The cast is needed because zlib declares its input pointer without const; inflate only reads
    // from it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aData.data()));
    stream.avail_in = static_cast<uInt>(aData.size());
    int result = Z_OK;
    std::uint8_t chunk[65536];
    while (result != Z_STREAM_END) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        // A stream that asks for a preset dictionary (Z_NEED_DICT) ends here too, since none is
        // ever supplied.
        if (result != Z_OK && result != Z_STREAM_END) {
            std::wstring reason =
                winepfx::Utf8ToWide(stream.msg != nullptr ? stream.msg : zError(result));
            // Each round offers an empty output chunk, so a lack of progress can only mean that
            // the input ran out. Empty input ends here as well.
            if (result == Z_BUF_ERROR) {
                reason = L"the compressed data ends too early";
            }
            inflateEnd(&stream);
            throw ECleanError(aWhere + L" is no valid zlib stream: " + reason);
        }
        // avail_out is the room left over: with 65000 of 65536 bytes still free, 536 bytes are
        // appended.
        out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
        // Checking after each chunk stops a small input that expands enormously early on; out
        // exceeds the limit by at most one chunk. Exactly 256 MiB is still accepted.
        if (out.size() > ZIP_MAX_INFLATED) {
            inflateEnd(&stream);
            throw ECleanError(aWhere + L": the decompressed data is larger than 256 MiB");
        }
    }
    // inflate stops at the end of the first stream and leaves later bytes unread, so any input
    // left over means that something follows it.
    const bool trailing = stream.avail_in != 0;
    inflateEnd(&stream);
    if (trailing) {
        throw ECleanError(aWhere + L" is no valid zlib stream: data follows the end of the stream");
    }
    return out;
}

void CompressFile(const std::wstring& aSource, const std::wstring& aDest,
                  std::optional<std::wstring>* aKeptAs) {
    const std::string data = ReadSource(aSource);
    WriteDestination(aDest, CompressBytes(data), aKeptAs);
}

void DecompressFile(const std::wstring& aSource, const std::wstring& aDest,
                    std::optional<std::wstring>* aKeptAs) {
    WriteDestination(aDest, DecompressFileToMemory(aSource), aKeptAs);
}

std::vector<std::uint8_t> DecompressFileToMemory(const std::wstring& aSource) {
    const std::string data = ReadSource(aSource);
    // The quoted path becomes the start of each decompression error message.
    return DecompressBytes(data, L"\"" + aSource + L"\"");
}
