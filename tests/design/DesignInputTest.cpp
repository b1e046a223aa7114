// What the user names as a design must be a regular file; a design on
// read-only media is opened for reading and says so.
#include "design/CompiledDesign.h"
#include "design/DesignInput.h"
#include "design/DesignLoadFile.h"
#include "StitchBuilders.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

Bytes Compiled() {
    return CompiledBuilder().Origin().Move(10, 10).End().Data();
}

// Runs each path through the plain open and the open for loading, which must agree on what they
// refuse. Both pipe ends and the socket stay open until the loop is done, because the paths refer
// to live objects.
TEST(DesignInput, AnythingButARegularFileIsRefusedBeforeAnyRead) {
    TempDir dir;
    WriteWholeFile(dir.File("design.dat"), Compiled());
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0755), 0);
    // Nothing ever writes to this fifo. An ordinary blocking open for reading would wait for a
    // writer and hang the test, so returning at all is part of what is checked.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The /proc path reaches an unnamed pipe by a name, the way a shell's process substitution
    // hands one over.
    const std::string pipePath = "/proc/self/fd/" + std::to_string(pipeEnds[0]);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string sockPath = dir.File("sock");
    // sun_path is a small fixed array. The strict comparison leaves room for the terminating zero,
    // which the zeroed structure already supplies.
    ASSERT_LT(sockPath.size(), sizeof address.sun_path);
    std::copy(sockPath.begin(), sockPath.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case {
        std::string path;
        const char* said; // empty: opened
    };
    // The system itself refuses to open a socket's path, so that case fails with "cannot open"
    // like a missing file, while a folder and a pipe get a message that names their kind.
    const Case cases[] = {
        {dir.File("design.dat"), ""},
        {dir.File("folder"), "it is a folder, and FILE must be a regular file"},
        {dir.File("fifo"), "it is a pipe, and FILE must be a regular file"},
        {pipePath, "it is a pipe, and FILE must be a regular file"},
        {sockPath, "cannot open"},
        {dir.File("missing"), "cannot open"},
    };
    for (const Case& c : cases) {
        DesignResult result;
        UniqueFd fd = OpenDesignInput(c.path, result);
        // An empty text marks the case that must open, so the expected verdict is read from the
        // first character.
        EXPECT_EQ(result.ok, *c.said == '\0') << c.path << ": " << result.Describe();
        EXPECT_EQ(fd.IsOpen(), result.ok);
        if (!result.ok) {
            EXPECT_NE(result.message.find(c.said), std::string::npos) << result.message;
            EXPECT_EQ(result.offset, -1) << "no offset: " << result.Describe();
        }
        // A refusal must not be mistaken for read-only media, so readOnly stays false for the
        // refused paths as well as for the writable design.
        const DesignOpen load = OpenDesignForLoad(c.path);
        EXPECT_EQ(load.result.ok, result.ok) << c.path << ": " << load.result.Describe();
        EXPECT_FALSE(load.readOnly);
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::close(sock);
}

// Makes opens for writing fail with the given errno for the life of the object. The destructor
// passes 0 to end this, also when an ASSERT leaves the test early.
class ReadOnlyMediaGuard {
public:
    explicit ReadOnlyMediaGuard(int error) { InjectReadOnlyMediaForTesting(error); }
    ~ReadOnlyMediaGuard() { InjectReadOnlyMediaForTesting(0); }
};

// Checks a load that had to fall back to reading. The access mode is masked out and compared
// because O_RDONLY is 0 on Linux and cannot be tested as a bit. The byte read at offset 256 is the
// marker, which proves that the descriptor is usable.
void ExpectReadOnlyLoad(const std::string& path, const char* reason) {
    const DesignOpen load = OpenDesignForLoad(path);
    ASSERT_TRUE(load.result.ok) << reason << ": " << load.result.Describe();
    EXPECT_TRUE(load.readOnly) << reason;
    EXPECT_NE(load.notice.find("read-only"), std::string::npos) << load.notice;
    EXPECT_EQ(::fcntl(load.fd.Get(), F_GETFL) & O_ACCMODE, O_RDONLY) << reason;
    std::uint8_t byte = 0;
    EXPECT_EQ(::pread(load.fd.Get(), &byte, 1, 256), 1) << reason;
    EXPECT_EQ(byte, COMPILED_MARKER) << reason;
}

// Must give the same bytes on every call, as the private copy check compares the file on disk with
// a fresh result.
Bytes Stitch() {
    DstBuilder dst;
    return dst.SequinModeToggle().SequinDrop(1, 1).SequinDrop(2, 1).End().Data();
}

// A stitch file in a folder that takes no new files stays as it is and is
// loaded from a private compiled copy.
bool StitchFileLoadsFromAPrivateCopy(const std::string& folder) {
    const std::string path = folder + "/s.dst";
    const DesignLoadFile load = PrepareDesignForLoad(path);
    // The order matters: the private descriptor is known to be open before it is read, and the
    // notices are known not to be empty before back() is called.
    const bool ok = load.result.ok && load.privateDesign.IsOpen() &&
                    IsCompiledDesign(load.privateDesign.Get()) && load.compiledNow &&
                    load.keptOriginal.empty() && ReadWholeFile(path) == Stitch() &&
                    !load.notices.empty() &&
                    load.notices.back().find("read-only media") != std::string::npos;
    EXPECT_TRUE(ok) << load.result.Describe();
    // The verdict is returned as well as expected, because a gtest failure inside a forked child
    // does not reach the parent. The child turns this value into its exit status.
    return ok;
}

TEST(DesignInput, AWritableDesignIsOpenedForWriting) {
    TempDir dir;
    WriteWholeFile(dir.File("d.dat"), Compiled());
    const DesignOpen load = OpenDesignForLoad(dir.File("d.dat"));
    ASSERT_TRUE(load.result.ok);
    EXPECT_FALSE(load.readOnly);
    EXPECT_TRUE(load.notice.empty());
    EXPECT_EQ(::fcntl(load.fd.Get(), F_GETFL) & O_ACCMODE, O_RDWR);
}

// Read-only media as the seam reports them (works for every user), a file
// without write permission (not for root, whom permission bits do not
// stop), and, as root, a tmpfs remounted read-only in a private mount
// namespace of a child process.
TEST(DesignInput, ADesignOnReadOnlyMediaIsOpenedForReading) {
    TempDir dir;
    WriteWholeFile(dir.File("d.dat"), Compiled());
    // The three errors an open for writing can meet on protected media must all lead to the same
    // fallback.
    for (int error : {EROFS, EACCES, EPERM}) {
        ReadOnlyMediaGuard guard(error);
        ExpectReadOnlyLoad(dir.File("d.dat"), "seam");
    }
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(dir.File("d.dat").c_str(), 0444), 0);
        ExpectReadOnlyLoad(dir.File("d.dat"), "no write permission");
        // The stitch file is written while the folder still takes new files. From mode 0555 on,
        // neither a working file nor a folder for originals can be created beside it.
        WriteWholeFile(dir.File("s.dst"), Stitch());
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
        EXPECT_TRUE(StitchFileLoadsFromAPrivateCopy(dir.Path()));
        // Write permission is needed again before the folder's entries can be removed.
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
        return;
    }
    ASSERT_EQ(::mkdir(dir.File("media").c_str(), 0755), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which runs no destructors, so the temporary folder stays for
    // the parent. Making the mounts private first keeps the tmpfs out of the parent's view, and it
    // goes away with the child's namespace.
    if (child == 0) {
        // 77: the namespace or the mount is not allowed here.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir.File("media").c_str(), "tmpfs", 0, "size=1m") != 0)
            ::_exit(77);
        // Both files have to be in place before the remount, after which the tmpfs takes no more
        // writes.
        WriteWholeFile(dir.File("media/d.dat"), Compiled());
        WriteWholeFile(dir.File("media/s.dst"), Stitch());
        if (::mount(nullptr, dir.File("media").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) !=
            0)
            ::_exit(77);
        const DesignOpen load = OpenDesignForLoad(dir.File("media/d.dat"));
        // This text is the system's own wording for EROFS, so the notice must carry the real
        // cause.
        const bool asExpected = load.result.ok && load.readOnly &&
                                load.notice.find("Read-only file system") != std::string::npos;
        ::_exit(asExpected && StitchFileLoadsFromAPrivateCopy(dir.File("media")) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status has a meaning only if the child ended by itself and was not killed by a
    // signal. Then 0 is a pass, 1 a failed check and 77 a skip.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mount namespace here (unshare or mount refused)";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "a design or a stitch file on a read-only tmpfs did not load read-only";
}

} // namespace
