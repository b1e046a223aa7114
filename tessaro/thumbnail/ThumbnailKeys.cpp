/*
 * Describes a file by its URI and modification time: stat runs first and ends the call on failure
 * before `keys` is touched, then the path is encoded byte by byte.
 */
#include "thumbnail/ThumbnailKeys.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

std::string FileUriOf(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // When no absolute path can be formed, the path is encoded as given.
    const std::string full = ec ? path : absolute.lexically_normal().string();
    static const char HEX[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Unsigned bytes keep c >> 4 within 0..15 as an index: 0xC3 becomes %C3.
    for (unsigned char c : full) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~' || c == '/';
        if (unreserved) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += HEX[c >> 4];
            uri += HEX[c & 0xF];
        }
    }
    return uri;
}

bool ThumbnailKeysOf(const std::string& path, PngText& keys, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    keys = {{THUMB_URI_KEY, FileUriOf(path)},
            {THUMB_MTIME_KEY, std::to_string(static_cast<long long>(st.st_mtime))}};
    return true;
}
