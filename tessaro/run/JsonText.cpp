/*
 * Builds the quoted string in one pass, byte by byte, leaving UTF-8 sequences unchanged.
 */
#include "run/JsonText.h"

#include <cstdio>

std::string JsonText(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        // Without the cast, bytes from 0x80 up could be negative and pass for control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
            continue;
        }
        out += c;
    }
    return out + "\"";
}
