// Where deletions may reach: a Z: drive on "/" (as every Wine prefix has)
// must not take the home folder, the prefix, the system's folders or the
// prefix's own files; links matched by a mask are files; a plain folder is
// no prefix; and the prefix restart runs wineboot for the prefix.
#include "PrefixFixture.h"

#include "platform/CleanError.h"
#include "platform/DeletionGuard.h"
#include "platform/FileOps.h"
#include "platform/Prefix.h"
#include "platform/Restart.h"
#include "platform/Text.h"
#include "support/FileUtils.h"
#include "support/ShellUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Builds a throwaway prefix whose z: link leads to "/" and checks which Windows paths may be
// deleted. DeletionRefusal and MaskDeletionRefusal return an optional reason that is empty when
// the deletion may go ahead, so the tests look for its absence or for part of its text; the
// deletion calls are then judged by their result and by what is left on disk. The later tests do
// without z: and turn to masks over links, RequirePrefix and RequestRestart. Tests steer the code
// through HOME, WINEPREFIX, PATH and the temporary folder, so the base SetUp has to run before a
// derived one adds to them.
class DeletionGuardTest : public PrefixFixture {
protected:
    void SetUp() override {
        PrefixFixture::SetUp();
        fs::create_directory_symlink("/", Prefix() / "dosdevices" / "z:");
    }
    // The Windows path of a Unix path through Z:.
    static std::wstring Z(const fs::path& unixPath) {
        // No separator is added after the drive: an absolute Unix path brings its own, so /srv/x
        // becomes Z:\srv\x. A relative path would give "Z:x", which names no place from the root.
        std::wstring path = L"Z:" + winepfx::Utf8ToWide(unixPath.string());
        for (auto& c : path)
            if (c == L'/')
                c = L'\\';
        return path;
    }
};

// One row of the table below: a path to ask about and the refusal expected for it.
struct GuardCase {
    std::wstring path;
    // Part of the refusal, or alternatives separated by '|' (the test's
    // folders lie in the temporary folder, which may be /tmp); nullptr: may
    // be deleted.
    const char* reason;
};

// Cuts the alternatives at each '|' and searches the text for one piece at a time. With "home
// folder|system folder" the pieces are characters 0 to 10 and 12 to 24. An empty piece would be
// found in any text, so a row must not contain one.
bool HasOneOf(const std::string& text, const std::string& alternatives) {
    std::size_t start = 0;
    while (start <= alternatives.size()) {
        // find gives npos for the last piece; min turns that into the end of the string, and the
        // step past it then ends the loop.
        const std::size_t stop = std::min(alternatives.find('|', start), alternatives.size());
        if (text.find(alternatives.substr(start, stop - start)) != std::string::npos)
            return true;
        start = stop + 1;
    }
    return false;
}

TEST_F(DeletionGuardTest, ZReachesOnlyBelowHomeAndInsideTheDrives) {
    WriteText(Home() / "notes.txt", "mine");
    MakeFile("Vendor\\app.exe");
    // This link serves two rows: C:\Escape\doc is reached through it and lands outside the drives,
    // while C:\Escape is the link itself. Links in the parent folders therefore count, and a link
    // in the last component is not followed.
    fs::create_directory_symlink("/usr/share", C("Escape"));
    const std::vector<GuardCase> cases = {
        {L"Z:\\", "root of a drive"},
        {Z(Home()), "home folder"},
        {Z(Home()) + L"\\", "home folder"},
        {Z(Home().parent_path()), "home folder"},
        {Z(Prefix()), "Wine prefix or a folder that holds it"},
        {Z(Root()), "home folder|system folder"},
        {Z(Prefix()) + L"\\system.reg", "belongs to the Wine prefix itself"},
        {Z(Prefix()) + L"\\dosdevices", "belongs to the Wine prefix itself"},
        {Z(Prefix()) + L"\\drive_c", "root of a drive"},
        {L"Z:\\tmp", "system folder|home folder"},
        {L"Z:\\tmp\\x\\..", "system folder|home folder"},
        {L"Z:\\tmp\\anything", "system folder"},
        {L"Z:\\usr\\lib", "system folder"},
        {L"Z:\\lib64", "system folder"},
        {L"Z:\\etc\\passwd", "system folder"},
        {L"Z:\\usr\\share\\doc", "outside the prefix's drives"},
        {L"Z:\\srv\\data\\deep\\file", "outside the prefix's drives"},
        {L"C:\\Escape\\doc", "outside the prefix's drives"}, // a link inside a drive leads out
        {Z(Home()) + L"\\notes.txt", "directly in your home folder"},
        {Z(Home()) + L"\\Missing\\Folder", nullptr},
        {Z(Prefix()) + L"\\drive_c\\Vendor", nullptr},
        {L"C:\\Vendor\\app.exe", nullptr},
        {L"C:\\Escape", nullptr}, // the link itself lies in the drive
    };
    for (const GuardCase& c : cases) {
        const auto refusal = winepfx::DeletionRefusal(c.path);
        if (c.reason == nullptr) {
            EXPECT_FALSE(refusal) << winepfx::WideToUtf8(c.path) << ": "
                                  << winepfx::WideToUtf8(refusal.value_or(L""));
        } else {
            // ASSERT, not EXPECT, because the next check dereferences the optional.
            ASSERT_TRUE(refusal) << winepfx::WideToUtf8(c.path);
            EXPECT_TRUE(HasOneOf(winepfx::WideToUtf8(*refusal), c.reason))
                << winepfx::WideToUtf8(c.path) << ": " << winepfx::WideToUtf8(*refusal);
        }
    }
}

TEST_F(DeletionGuardTest, AHomeFolderNamedThroughALinkIsKeptUnderBothNames) {
    // The home folder gets a second name under <root>/users, as on systems where HOME goes through
    // a link.
    const fs::path link = Root() / "users" / "tester";
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(Home(), link);
    setenv("HOME", link.c_str(), 1);
    // The middle path is the folder that holds the link. It is not above the real home folder, so
    // only a comparison with HOME as it is spelled can catch it.
    for (const fs::path& named : {link, link.parent_path(), Home()}) {
        const auto refusal = winepfx::DeletionRefusal(Z(named));
        ASSERT_TRUE(refusal) << named;
        EXPECT_NE(refusal->find(L"home folder"), std::wstring::npos) << named;
    }
    // The file lies one folder below home and may go; its folder Old lies directly in home and may
    // not. Both are named through the link, so the "directly in home" rule has to work under that
    // name too.
    WriteText(Home() / "Old" / "old.txt", "old");
    EXPECT_FALSE(winepfx::DeletionRefusal(Z(link / "Old" / "old.txt")));
    EXPECT_TRUE(winepfx::DeletionRefusal(Z(link / "Old")));

    // A home folder of "/" opens nothing outside the drives.
    setenv("HOME", "/", 1);
    EXPECT_TRUE(winepfx::DeletionRefusal(L"Z:\\usr\\share\\doc"));
    // The same file was deletable a moment ago. With HOME at "/" it would still count as below
    // home, as would every other absolute path, so such a home must grant nothing. Paths inside a
    // drive do not depend on it.
    EXPECT_TRUE(winepfx::DeletionRefusal(Z(Home() / "Old" / "old.txt")));
    EXPECT_FALSE(winepfx::DeletionRefusal(L"C:\\users\\tester\\Corvane"));
}

// Asks the deletion calls themselves instead of the guard, and checks the disk as well as the
// result: a call that returned false after removing part of a folder would fail here.
TEST_F(DeletionGuardTest, ThePlatformsDeletionsRefuseTheSamePlaces) {
    WriteText(Home() / "keep" / "thesis.odt", "years of work");
    WriteText(Home() / "old.tmp", "junk");
    WriteText(Home() / "Cache" / "old.tmp", "junk");
    WriteText(Home() / "Cache" / "Sub" / "old.tmp", "junk");
    WriteText(Home().parent_path() / "neighbour.txt", "someone else's");
    // The size is kept so that a system.reg that was emptied but still exists is noticed too.
    const auto before = fs::file_size(Prefix() / "system.reg");
    EXPECT_FALSE(DeleteFolderTree(nullptr, Z(Home()), FOLDER_TREE_FLAGS));
    EXPECT_FALSE(DeleteFolderTree(nullptr, Z(Prefix()), FOLDER_TREE_FLAGS));
    EXPECT_FALSE(winepfx::DeleteFile(Z(Prefix()) + L"\\system.reg"));
    EXPECT_FALSE(DeleteByMask(nullptr, Z(Prefix()) + L"\\*.reg", FILE_MASK_FLAGS));
    // The mask covers the home folder and the neighbour's file beside it; neither may go.
    EXPECT_FALSE(DeleteByMask(nullptr, Z(Home().parent_path()) + L"\\*", FILE_MASK_FLAGS));
    EXPECT_EQ(ReadText(Home() / "keep" / "thesis.odt"), "years of work");
    EXPECT_EQ(ReadText(Home().parent_path() / "neighbour.txt"), "someone else's");
    EXPECT_EQ(fs::file_size(Prefix() / "system.reg"), before);
    EXPECT_TRUE(fs::exists(Prefix() / "user.reg"));

    // Nothing directly in the home folder goes, by mask or by name...
    EXPECT_FALSE(DeleteByMask(nullptr, Z(Home()) + L"\\*.tmp", FILE_MASK_FLAGS));
    EXPECT_FALSE(winepfx::DeleteFile(Z(Home()) + L"\\old.tmp"));
    EXPECT_FALSE(DeleteFolderTree(nullptr, Z(Home()) + L"\\keep", FOLDER_TREE_FLAGS));
    EXPECT_EQ(ReadText(Home() / "old.tmp"), "junk");
    EXPECT_EQ(ReadText(Home() / "keep" / "thesis.odt"), "years of work");
    // ...what lies in a folder of it may be named through Z: and goes.
    EXPECT_TRUE(DeleteByMask(nullptr, Z(Home()) + L"\\Cache\\*.tmp", FILE_MASK_FLAGS));
    EXPECT_FALSE(fs::exists(Home() / "Cache" / "old.tmp"));
    EXPECT_TRUE(DeleteFolderTree(nullptr, Z(Home()) + L"\\Cache\\Sub", FOLDER_TREE_FLAGS));
    EXPECT_FALSE(fs::exists(Home() / "Cache" / "Sub"));
    EXPECT_TRUE(fs::exists(Home() / "Cache"));
}

// One kept file among the matches is enough to refuse the whole mask, so no part of them is
// deleted first.
TEST_F(DeletionGuardTest, AMaskIsRefusedWhenAnyFileItWouldTakeIsKept) {
    const auto refusal = winepfx::MaskDeletionRefusal(Z(Prefix()) + L"\\*.reg");
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find(L"belongs to the Wine prefix itself"), std::wstring::npos);
    // Here the place decides, not the files: the reason speaks of the drive root. value_or makes a
    // missing refusal a plain mismatch.
    EXPECT_EQ(winepfx::MaskDeletionRefusal(L"C:\\*.txt").value_or(L""),
              L"files in a drive root are never deleted by mask");
    MakeFile("Temp\\a.log");
    EXPECT_FALSE(winepfx::MaskDeletionRefusal(L"C:\\Temp\\*.log"));
}

TEST_F(PrefixFixture, AMaskTakesALinkToAFolderAsAFile) {
    WriteText(Home() / "Projects" / "design.dst", "precious");
    MakeDir("Vendor");
    fs::create_directory_symlink(Home() / "Projects", C("Vendor\\Projects.lnk"));
    // Alone, the link is found (as a file), and the deletion removes it.
    EXPECT_TRUE(MaskExists(L"C:\\Vendor\\*.lnk"));
    EXPECT_TRUE(DeleteByMask(nullptr, L"C:\\Vendor\\*.lnk", FILE_MASK_FLAGS));
    // symlink_status looks at the link itself; exists on the bare path would answer for the folder
    // it points to.
    EXPECT_FALSE(fs::exists(fs::symlink_status(C("Vendor\\Projects.lnk"))));
    EXPECT_EQ(ReadText(Home() / "Projects" / "design.dst"), "precious");
    // A real folder stays a folder to a mask.
    MakeDir("Vendor\\Real.lnk");
    EXPECT_FALSE(MaskExists(L"C:\\Vendor\\*.lnk"));
}

TEST_F(PrefixFixture, APlainFolderIsNoPrefix) {
    const fs::path plain = Root() / "plain";
    fs::create_directories(plain / "Documents");
    setenv("WINEPREFIX", plain.c_str(), 1);
    // Caught by hand instead of with EXPECT_THROW because the message is examined: it must name
    // the folder that was tried.
    try {
        winepfx::RequirePrefix();
        FAIL() << "a plain folder passed for a prefix";
    } catch (const ECleanError& error) {
        EXPECT_NE(error.Message().find(L"is not a Wine prefix"), std::wstring::npos);
        EXPECT_NE(error.Message().find(plain.wstring()), std::wstring::npos);
    }
    // The same call accepts the fixture's prefix, so the refusal came from the folder and not from
    // the setup.
    setenv("WINEPREFIX", Prefix().c_str(), 1);
    EXPECT_NO_THROW(winepfx::RequirePrefix());
}

// The default restart with a stand-in wineboot first on PATH.
class PrefixRestart : public PrefixFixture {
protected:
    void SetUp() override {
        PrefixFixture::SetUp();
        // The base fixture installs a handler that records requests. Clearing it brings the
        // default restart back, which works only after the base SetUp has run.
        winepfx::SetRestartHandler({});
        const fs::path bin = Root() / "stand-in";
        // The script appends its arguments and the WINEPREFIX it was given as one line, then exits
        // with WINEBOOT_STATUS, or 0 if that is unset. Since it appends, a second call would show
        // up as a second line.
        WriteText(bin / "wineboot", "#!/bin/sh\nprintf '%s|%s\\n' \"$*\" \"$WINEPREFIX\" >>\"" +
                                        (Root() / "wineboot.calls").string() + "\"\nexit " +
                                        "${WINEBOOT_STATUS:-0}\n");
        // Without the execute permission a search of PATH would not accept the script.
        fs::permissions(bin / "wineboot", fs::perms::owner_all);
        // getenv returns null for an unset variable, and a std::string must not be built from
        // null.
        mSavedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (bin.string() + ":" + mSavedPath).c_str(), 1);
    }
    // gtest runs this after a failed assertion too, so a changed PATH or status does not leak into
    // the next test. The base goes last because it removes the folder that holds the script.
    void TearDown() override {
        setenv("PATH", mSavedPath.c_str(), 1);
        unsetenv("WINEBOOT_STATUS");
        PrefixFixture::TearDown();
    }
    std::string Calls() const { return ReadText(Root() / "wineboot.calls"); }
    std::string mSavedPath;
};

TEST_F(PrefixRestart, RestartsThePrefixWithWinebootNeverTheMachine) {
    unsetenv("WINEPREFIX"); // the prefix from HOME is still the one named
    const winepfx::RestartOutcome outcome = winepfx::RequestRestart(2);
    EXPECT_TRUE(outcome.done) << winepfx::WideToUtf8(outcome.message);
    // Comparing the whole file proves a single call with the single argument -r, and that wineboot
    // received the prefix although WINEPREFIX was unset here.
    EXPECT_EQ(Calls(), "-r|" + Prefix().string() + "\n");
    EXPECT_NE(outcome.message.find(L"was restarted (wineboot -r)"), std::wstring::npos);
}

TEST_F(PrefixRestart, ARunningServerOrAFailingWinebootIsReported) {
    SetServerRunning(true);
    winepfx::RestartOutcome outcome = winepfx::RequestRestart(2);
    EXPECT_FALSE(outcome.done);
    EXPECT_NE(outcome.message.find(L"its Wine server is running"), std::wstring::npos);
    // An empty record means wineboot was not started at all while the server ran.
    EXPECT_EQ(Calls(), "");

    SetServerRunning(false);
    // The script inherits this variable and exits with 3, which has to reappear in the message.
    setenv("WINEBOOT_STATUS", "3", 1);
    outcome = winepfx::RequestRestart(2);
    EXPECT_FALSE(outcome.done);
    EXPECT_NE(outcome.message.find(L"failed (status 3)"), std::wstring::npos);
    const std::wstring byHand = L"by hand: WINEPREFIX=" + Prefix().wstring() + L" wineboot -r";
    EXPECT_NE(outcome.message.find(byHand), std::wstring::npos) << winepfx::WideToUtf8(byHand);

    // No wineboot at all: the message says to install Wine.
    setenv("PATH", (Root() / "empty-path").c_str(), 1);
    outcome = winepfx::RequestRestart(2);
    EXPECT_FALSE(outcome.done);
    EXPECT_NE(outcome.message.find(L"wineboot was not found. Install Wine"), std::wstring::npos)
        << winepfx::WideToUtf8(outcome.message);
    EXPECT_NE(outcome.message.find(byHand), std::wstring::npos);
}

} // namespace
