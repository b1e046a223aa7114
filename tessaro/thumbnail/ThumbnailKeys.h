// The keys a desktop thumbnail carries to tell which file it shows and
// whether it is still up to date: the file's URI and its modification time.
#pragma once

#include "thumbnail/PngTextChunks.h"

#include <cstdint>
#include <string>

inline constexpr const char* THUMB_URI_KEY = "Thumb::URI";
inline constexpr const char* THUMB_MTIME_KEY = "Thumb::MTime";

// "file://" and the absolute path (made absolute against the current
// folder), every byte but the unreserved ones and '/' as %XX.
std::string FileUriOf(const std::string& path);

// Thumb::URI and Thumb::MTime (whole seconds since the epoch) of the file
// at `path` as it is now; false with `error` when it cannot be examined.
bool ThumbnailKeysOf(const std::string& path, PngText& keys, std::string& error);
