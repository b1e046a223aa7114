#include "design/KeptOriginalFolders.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Told once per folder, and still told after a restart (a new object on the
// same file); the same folder by a link counts as the same.
TEST(KeptOriginalFolders, EachFolderIsToldOnceAcrossStarts) {
    TempDir dir;
    const std::string shop = dir.File("shop");
    const std::string other = dir.File("other");
    ASSERT_EQ(::mkdir(shop.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(shop.c_str(), dir.File("shop-link").c_str()), 0);
    const std::string file = dir.File("state/tessaro/kept-original-folders");
    {
        KeptOriginalFolders told(file);
        EXPECT_TRUE(told.FirstTimeIn(shop));
        EXPECT_FALSE(told.FirstTimeIn(shop));
        EXPECT_FALSE(told.FirstTimeIn(dir.File("shop-link"))) << "the same folder";
        EXPECT_TRUE(told.FirstTimeIn(other));
    }
    KeptOriginalFolders restarted(file);
    EXPECT_FALSE(restarted.FirstTimeIn(shop));
    EXPECT_FALSE(restarted.FirstTimeIn(other));
    EXPECT_TRUE(restarted.FirstTimeIn(dir.Path()));

    // A file that cannot be written: told once for as long as the program runs.
    KeptOriginalFolders unwritable(dir.File("not-a-folder/x"));
    WriteWholeFile(dir.File("not-a-folder"), {1});
    EXPECT_TRUE(unwritable.FirstTimeIn(shop));
    EXPECT_FALSE(unwritable.FirstTimeIn(shop));
}

} // namespace
