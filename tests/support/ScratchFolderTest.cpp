// The scratch folder: made under TMPDIR, named with the reason when it
// cannot be, and the folders of killed owners removed by the next one.
#include "ScopedTmpdir.h"
#include "scratch/ScratchFolder.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Counts direct entries only, so files inside a scratch folder do not add to the number.
std::size_t Entries(const std::string& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ScratchFolder, MadeUnderTmpdirAndRemovedWithItsContents) {
    // Made before TMPDIR changes, so it lies under the caller's own one. As it is declared first
    // it is also destroyed last, after TMPDIR is restored.
    ScratchFolder base("scratch-test-base");
    ASSERT_TRUE(base.Ok()) << base.Error();
    ScopedTmpdir tmp(base.Path());
    std::string path;
    {
        ScratchFolder scratch("tessaro-x");
        ASSERT_TRUE(scratch.Ok()) << scratch.Error();
        path = scratch.Path();
        // rfind from position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(path.rfind(base.Path() + "/tessaro-x-", 0), 0u) << path;
        std::ofstream(scratch.File("a")) << "x";
        // With a file and a subfolder inside, a plain rmdir of the scratch folder would fail; its
        // contents have to go first.
        ASSERT_EQ(::mkdir(scratch.File("sub").c_str(), 0755), 0);
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(ScratchFolder, AnUnusableTmpdirIsNamedWithTheReason) {
    ScratchFolder base("scratch-test-base");
    ASSERT_TRUE(base.Ok()) << base.Error();
    std::ofstream(base.File("plain")) << "x";
    struct Case {
        std::string tmpdir;
        std::string reason;
    };
    std::vector<Case> cases = {{base.File("missing"), "it does not exist"},
                               {base.File("plain"), "it is not a folder"}};
    if (::geteuid() != 0) { // root writes where permission bits say no
        // Mode 0500 lets the owner list and enter the folder but create nothing in it.
        ASSERT_EQ(::mkdir(base.File("locked").c_str(), 0500), 0);
        cases.push_back({base.File("locked"), "Permission denied"});
    }
    for (const Case& c : cases) {
        ScopedTmpdir tmp(c.tmpdir);
        const ScratchFolder scratch("tessaro-x");
        EXPECT_FALSE(scratch.Ok());
        EXPECT_TRUE(scratch.Path().empty());
        EXPECT_EQ(scratch.Error(),
                  "TMPDIR " + c.tmpdir + " cannot hold a temporary folder: " + c.reason);
    }
}

// A child makes a scratch folder, fills it and is killed: the next scratch
// folder of that prefix removes it; one a living process holds stays.
TEST(ScratchFolder, FoldersOfKilledOwnersGoWithTheNextOne) {
    ScratchFolder base("scratch-test-base");
    ASSERT_TRUE(base.Ok()) << base.Error();
    ScopedTmpdir tmp(base.Path());
    // It has the same prefix as the children's folders, so only its living owner sets it apart
    // from those to be removed.
    const ScratchFolder living("tessaro-x");
    ASSERT_TRUE(living.Ok());
    for (int i = 0; i < 3; ++i) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // SIGKILL runs no destructors, so this folder stays behind with its file.
            const ScratchFolder doomed("tessaro-x");
            std::ofstream(doomed.File("big")) << std::string(100000, 'x');
            if (::write(ready[1], "r", 1) != 1)
                ::_exit(1);
            ::pause();
            ::_exit(0);
        }
        char byte = 0;
        // The byte arrives only once the child's folder and file are made, so the kill cannot come
        // too early. waitpid then makes sure the child is gone before the next round.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(ready[0]);
        ::close(ready[1]);
    }
    // Each child's folder removed the one the child before it left.
    EXPECT_EQ(Entries(base.Path()), 2u) << "the living folder and the last killed owner's";
    // The name fits the prefix, so being a plain file is what must keep it from removal.
    std::ofstream(base.File("tessaro-x-notdir")) << "a file of that shape is not a folder";
    {
        const ScratchFolder next("tessaro-x");
        ASSERT_TRUE(next.Ok());
        EXPECT_EQ(Entries(base.Path()), 3u) << "the living one, the next one and the file";
        EXPECT_TRUE(fs::exists(living.Path()));
    }
    // The next folder went with its block; the living one and the plain file remain.
    EXPECT_EQ(Entries(base.Path()), 2u);
}

} // namespace
