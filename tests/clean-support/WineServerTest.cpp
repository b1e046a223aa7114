// Finding the prefix's Wine server: the folder Debian's wine names in the
// prefix and the upstream folder, each with a real listening socket; a
// socket nobody listens on is a server that ended; what cannot be examined
// counts as running.
#include "PrefixFixture.h"

#include "platform/CleanError.h"
#include "platform/WineServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <csignal>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A socket bound at a path; listening until Stop(), then left behind as a
// server that ended leaves it.
class ServerSocket {
public:
    explicit ServerSocket(const fs::path& path) : mPath(path) {
        fs::create_directories(path.parent_path());
        mFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(mFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
            << std::strerror(errno);
        EXPECT_EQ(listen(mFd, 4), 0);
    }
    ~ServerSocket() {
        Stop();
        std::error_code ignored;
        fs::remove(mPath, ignored);
    }
    void Stop() {
        if (mFd >= 0)
            close(mFd);
        mFd = -1;
    }

private:
    fs::path mPath;
    int mFd = -1;
};

std::string ServerFolderName(const fs::path& prefix) {
    struct stat info {};
    EXPECT_EQ(stat(prefix.c_str(), &info), 0);
    char name[96];
    std::snprintf(name, sizeof name, "server-%llx-%llx",
                  static_cast<unsigned long long>(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    return name;
}

class WineServerTest : public PrefixFixture {
protected:
    void SetUp() override {
        PrefixFixture::SetUp();
        winepfx::SetServerRunningCheck({}); // the real check
        if (const char* tmp = std::getenv("TMPDIR"))
            mSavedTmp = tmp;
        mTmp = Root() / "tmp";
        fs::create_directories(mTmp);
        setenv("TMPDIR", mTmp.c_str(), 1);
    }
    void TearDown() override {
        if (mSavedTmp)
            setenv("TMPDIR", mSavedTmp->c_str(), 1);
        else
            unsetenv("TMPDIR");
        PrefixFixture::TearDown();
    }

    // Debian's wine: <TMPDIR>/<name>/server-<dev>-<ino>/socket, the name in
    // the prefix's file "wineserver".
    fs::path DebianSocket(const std::string& name = "wine-Ab12Cd") {
        WriteText(Prefix() / "wineserver", name);
        return mTmp / name / ServerFolderName(Prefix()) / "socket";
    }

    fs::path mTmp;
    std::optional<std::string> mSavedTmp;
};

TEST_F(WineServerTest, TheSocketPlacesAreDebiansFolderAndTheUpstreamOne) {
    std::vector<fs::path> paths;
    ASSERT_TRUE(winepfx::WineServerSocketPaths(Prefix(), paths));
    const std::string folder = ServerFolderName(Prefix());
    const fs::path upstream =
        fs::path("/tmp") / (".wine-" + std::to_string(getuid())) / folder / "socket";
    EXPECT_EQ(paths, std::vector<fs::path>{upstream}); // no "wineserver" file yet

    const fs::path debian = DebianSocket("wine-XyZ123");
    WriteText(Prefix() / "wineserver", "wine-XyZ123\n"); // a line end is no part of the name
    ASSERT_TRUE(winepfx::WineServerSocketPaths(Prefix(), paths));
    EXPECT_EQ(paths, (std::vector<fs::path>{
                         debian, fs::path("/tmp/wine-XyZ123") / folder / "socket", upstream}));
}

TEST_F(WineServerTest, ADebianServerIsSeenWhileItListens) {
    EXPECT_FALSE(winepfx::WineServerRunning(Prefix()));
    ServerSocket server(DebianSocket());
    EXPECT_TRUE(winepfx::WineServerRunning(Prefix()));
    try {
        winepfx::RefuseWhileServerRuns();
        FAIL() << "no refusal while the server listens";
    } catch (const ECleanError& error) {
        EXPECT_NE(error.Message().find(L"Wine server is running"), std::wstring::npos);
        EXPECT_NE(error.Message().find(Prefix().wstring()), std::wstring::npos);
    }
    server.Stop(); // the socket file stays, as after a server that ended
    EXPECT_FALSE(winepfx::WineServerRunning(Prefix()));
    EXPECT_NO_THROW(winepfx::RefuseWhileServerRuns());
}

TEST_F(WineServerTest, AnUpstreamServerIsSeenToo) {
    const fs::path base = fs::path("/tmp") / (".wine-" + std::to_string(getuid()));
    const bool baseExisted = fs::exists(base);
    {
        ServerSocket server(base / ServerFolderName(Prefix()) / "socket");
        EXPECT_TRUE(winepfx::WineServerRunning(Prefix()));
        server.Stop();
        EXPECT_FALSE(winepfx::WineServerRunning(Prefix()));
    }
    fs::remove(base / ServerFolderName(Prefix()));
    if (!baseExisted)
        fs::remove(base);
}

TEST_F(WineServerTest, AServerStartedWithAnotherTmpdirIsFoundByItsFolder) {
    // A process named wineserver that works in the prefix's server folder,
    // in a place no TMPDIR of this run names; it has no socket at all.
    const fs::path program = Root() / "wineserver";
    fs::copy_file("/bin/sleep", program);
    const fs::path folder = Root() / "elsewhere" / "wine-Q" / ServerFolderName(Prefix());
    fs::create_directories(folder);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        fcntl(ready[1], F_SETFD, FD_CLOEXEC); // closes once the program runs
        execl(program.c_str(), "wineserver", "60", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    char byte;
    EXPECT_EQ(read(ready[0], &byte, 1), 0); // the end of the pipe: exec happened
    close(ready[0]);
    EXPECT_TRUE(winepfx::WineServerProcessRunning(Prefix()));
    EXPECT_TRUE(winepfx::WineServerRunning(Prefix()));
    EXPECT_THROW(winepfx::RefuseWhileServerRuns(), ECleanError);
    // Another prefix's server is not this one's.
    EXPECT_FALSE(winepfx::WineServerProcessRunning(Root() / "home"));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(winepfx::WineServerProcessRunning(Prefix()));
}

TEST_F(WineServerTest, WhatCannotBeRuledOutCountsAsRunning) {
    // A "wineserver" entry that cannot be read as a file.
    fs::create_directories(Prefix() / "wineserver");
    std::vector<fs::path> paths;
    EXPECT_FALSE(winepfx::WineServerSocketPaths(Prefix(), paths));
    EXPECT_TRUE(winepfx::WineServerRunning(Prefix()));
    fs::remove(Prefix() / "wineserver");

    // A socket path too long to connect to.
    const std::string longName = "wine-" + std::string(120, 'x');
    const fs::path socketPath = DebianSocket(longName);
    WriteText(socketPath, "");
    EXPECT_TRUE(winepfx::WineServerRunning(Prefix()));
    fs::remove(socketPath);
    EXPECT_FALSE(winepfx::WineServerRunning(Prefix()));
}

} // namespace
