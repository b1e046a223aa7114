// Temporary folders and whole-file helpers for tests.
#pragma once

#include "scratch/ScratchFolder.h"

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it; the
// folders of a test run that was killed go at the next run. Throws when
// TMPDIR cannot hold it, saying why.
class TempDir {
public:
    TempDir();

    const std::string& Path() const { return m_folder.Path(); }
    std::string File(const std::string& name) const { return m_folder.File(name); }

private:
    ScratchFolder m_folder{"tessaro-test"};
};

void WriteWholeFile(const std::string& path, const Bytes& bytes);
// The file's bytes; an empty vector when it cannot be read.
Bytes ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);
// Names in a folder, sorted, without "." and "..".
std::vector<std::string> ListFolder(const std::string& path);
