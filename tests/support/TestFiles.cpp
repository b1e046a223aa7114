/*
 * Gives tests a temporary folder and whole-file byte access. A folder that could not be set up and
 * a failed write both throw, so a test stops at the cause, while an unreadable file just reads as
 * empty.
 */
#include "TestFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir() {
    if (!m_folder.Ok())
        throw std::runtime_error(m_folder.Error());
}

void WriteWholeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one test covers it.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

Bytes ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order; sorting lets tests compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}
