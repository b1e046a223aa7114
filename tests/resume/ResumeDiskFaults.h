// Real disk faults for the resume point's tests: a folder that refuses
// changes, and a disk that refuses further bytes.
#pragma once

#include <string>
#include <sys/resource.h>

// Makes `folder` read-only while it lives: as root a read-only bind mount in
// the test program's own mount namespace (permission bits do not stop
// root), else by its permission bits. Ok() is false where neither works.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool Ok() const { return m_how != How::None; }

private:
    enum class How { None, Mount, Permissions };
    std::string m_folder;
    How m_how = How::None;
};

// While it lives, no file of the process may grow past `bytes`: a write
// beyond fails (EFBIG) as on a full disk. SIGXFSZ is ignored meanwhile.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes = 0);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit m_before{};
    void (*m_previousHandler)(int) = nullptr;
};
