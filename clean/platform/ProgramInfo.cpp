/*
 * Reports the running program's path and arguments, read from /proc at each call unless a setter
 * has stored a replacement. The replacements live in function-local statics that the getters and
 * setters share.
 */
#include "platform/ProgramInfo.h"

#include "platform/Text.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <unistd.h>

namespace winepfx {

namespace {

std::wstring& FileOverride() {
    static std::wstring path;
    return path;
}

// The optional tells a list set to empty from no list set at all; only the latter falls back to
// /proc.
std::optional<std::vector<std::wstring>>& ArgumentsOverride() {
    static std::optional<std::vector<std::wstring>> arguments;
    return arguments;
}

} // namespace

std::wstring ProgramFilePath() {
    if (!FileOverride().empty()) {
        return FileOverride();
    }
    std::string buffer(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long path without an error, so a result that fills the buffer is treated as
    // unknown.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return {};
    }
    buffer.resize(static_cast<std::size_t>(length));
    return Utf8ToWide(buffer);
}

void SetProgramFilePath(std::wstring path) {
    FileOverride() = std::move(path);
}

std::vector<std::wstring> ProgramArguments() {
    if (ArgumentsOverride()) {
        return *ArgumentsOverride();
    }
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::wstring> arguments;
    std::size_t start = 0;
    bool first = true;
    while (start < all.size()) {
        auto stop = all.find('\0', start);
        if (stop == std::string::npos) {
            stop = all.size();
        }
        // The first string is the program name. Empty arguments are kept: "p\0\0x\0" gives "" and
        // "x".
        if (!first) {
            arguments.push_back(Utf8ToWide(all.substr(start, stop - start)));
        }
        first = false;
        start = stop + 1;
    }
    return arguments;
}

void SetProgramArguments(std::vector<std::wstring> arguments) {
    ArgumentsOverride() = std::move(arguments);
}

void ResetProgramArguments() {
    ArgumentsOverride().reset();
}

} // namespace winepfx
