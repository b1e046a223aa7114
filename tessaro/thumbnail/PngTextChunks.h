// Text chunks (tEXt) added to a PNG that an image library wrote without
// them: the keys a desktop reads from a thumbnail.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using PngText = std::vector<std::pair<std::string, std::string>>;

// Inserts one tEXt chunk per entry right after the IHDR chunk of `png`.
// Refuses (false, with `error`) a PNG that does not start with its
// signature and IHDR, a keyword of other than 1..79 printable Latin-1
// characters, or a text with a NUL byte; `png` is then left as it was.
bool AddPngTextChunks(std::vector<std::uint8_t>& png, const PngText& text, std::string& error);
