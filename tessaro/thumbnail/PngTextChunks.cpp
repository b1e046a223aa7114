/*
 * Splices text chunks into a PNG held in memory. Each entry is checked, serialised and given its
 * CRC in a separate buffer, and a single insertion at the end puts that buffer behind the header
 * chunk, so a refused entry leaves the image untouched.
 */
#include "thumbnail/PngTextChunks.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t IHDR_DATA_SIZE = 13;
// Signature, then length, type, data and CRC of IHDR.
constexpr std::size_t IHDR_END = 8 + 4 + 4 + IHDR_DATA_SIZE + 4;
constexpr std::size_t MAX_KEYWORD = 79;

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

bool KeywordOk(const std::string& keyword) {
    if (keyword.empty() || keyword.size() > MAX_KEYWORD)
        return false;
    // As a signed char, the Latin-1 bytes 161..255 would be negative and fail c < 32.
    for (unsigned char c : keyword)
        if (c < 32 || (c > 126 && c < 161))
            return false;
    return true;
}

} // namespace

bool AddPngTextChunks(std::vector<std::uint8_t>& png, const PngText& text, std::string& error) {
    // The size test comes first and keeps the reads at offsets 0 and 12 inside the buffer.
    if (png.size() < IHDR_END || std::memcmp(png.data(), PNG_SIGNATURE, 8) != 0 ||
        std::memcmp(png.data() + 12, "IHDR", 4) != 0) {
        error = "not a PNG image with its header first";
        return false;
    }
    std::vector<std::uint8_t> chunks;
    for (const auto& [keyword, value] : text) {
        if (!KeywordOk(keyword)) {
            error = "bad PNG text keyword \"" + keyword + "\"";
            return false;
        }
        if (value.find('\0') != std::string::npos) {
            error = "PNG text of \"" + keyword + "\" holds a NUL byte";
            return false;
        }
        std::vector<std::uint8_t> body{'t', 'E', 'X', 't'};
        body.insert(body.end(), keyword.begin(), keyword.end());
        body.push_back(0);
        body.insert(body.end(), value.begin(), value.end());
        // The length leaves out the four type bytes: "Title" with "Hi" makes a body of 12 and a
        // length of 8.
        PutBigEndian(chunks, static_cast<std::uint32_t>(body.size() - 4));
        chunks.insert(chunks.end(), body.begin(), body.end());
        // Unlike the length, the CRC covers the type too.
        PutBigEndian(chunks, static_cast<std::uint32_t>(
                                 crc32(0, body.data(), static_cast<uInt>(body.size()))));
    }
    png.insert(png.begin() + static_cast<std::ptrdiff_t>(IHDR_END), chunks.begin(), chunks.end());
    return true;
}
