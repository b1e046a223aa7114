// What the engine must never do: change anything while the prefix's Wine
// server may run (and log it as done), delete a registry container all
// programs share, follow a link that a folder entry names, or reach the
// home folder, the prefix or the system's folders through Z:.
#include "EngineFixture.h"

#include "platform/Registry.h"
#include "platform/Restart.h"
#include "platform/Text.h"
#include "platform/WineServer.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The tests share one shape: lay out files and keys, write a configuration, set the arguments, run
// HClean, then compare what is left and what was logged. HClean lives in an inner block, so it is
// destroyed before the results are read back.
class CleanSafety : public EngineFixture {
protected:
    // A folder, a file, a mask's file and a key, all named by ALL_KINDS.
    void MakeOneOfEachKind() {
        MakeFile("Vendor\\App\\app.exe", "MZ");
        MakeFile("windows\\vendor.ini", "[v]");
        MakeFile("Temp\\a.vtmp", "a");
        // The hive's text doubles the backslash in a key name, so the C++ literal needs four where
        // the key Software\Vendor has one. ALL_KINDS names the same key with a single backslash.
        AppendToHive("user.reg", "\n[Software\\\\Vendor] 1700000000\n\"Owner\"=\"vendor\"\n");
    }
    // Each of the four steps names one section with one entry, matching the items made above, so
    // change both together. The configuration sets no Mode, so [Ligth], the default section name,
    // must keep this spelling or no step would be found.
    static constexpr const char* ALL_KINDS =
        "[Config]\nCaption=X\n[Ligth]\nFolders=D\nFiles=F\nFileMasks=M\nRegKeys=K\n"
        "[D]\n1=C:\\Vendor\\App\n[F]\n1=C:\\windows\\vendor.ini\n[M]\n1=C:\\Temp\\*.vtmp\n"
        "[K]\n1=HKEY_CURRENT_USER,Software\\Vendor\n";
};

TEST_F(CleanSafety, ARunningServerIsRefusedBeforeAnythingIsDeleted) {
    MakeOneOfEachKind();
    WriteConfig(ALL_KINDS);
    SetArguments({L"/LOG"});
    SetServerRunning(true);
    // Taken after the configuration is written, so that only what the run itself does can differ.
    const auto before = Snapshot();
    {
        HClean clean;
        try {
            clean.Execute();
            // Without this line a run that threw nothing would leave the try block quietly and go
            // unnoticed here.
            FAIL() << "ran under a running server";
        } catch (const ECleanError& error) {
            EXPECT_THAT(Narrow(error.Message()), HasSubstr("Wine server is running"));
        }
        EXPECT_EQ(clean.ProgressCurrent(), 0); // no step started
    }
    EXPECT_EQ(Snapshot(), before);
    EXPECT_THAT(LogBody(), ElementsAre(HasSubstr("Wine server is running"),
                                       "Run stopped before its first step: nothing was deleted."));
}

TEST_F(CleanSafety, APreviewSaysThatARunningServerWouldStopTheRun) {
    MakeOneOfEachKind();
    WriteConfig(ALL_KINDS);
    SetArguments({L"/LOG", L"/PREVIEW"});
    SetServerRunning(true);
    const auto before = Snapshot();
    ::testing::internal::CaptureStdout();
    {
        HClean clean;
        // The preview fails as the run would, and lists nothing past the stop.
        EXPECT_THROW(clean.Execute(), ECleanError);
        EXPECT_EQ(clean.ProgressCurrent(), 0);
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(Snapshot(), before);
    const auto body = LogBody();
    EXPECT_THAT(body, ElementsAre(HasSubstr("Wine server is running"),
                                  "PREVIEW: the run would stop here; nothing would be deleted."));
    // EXPECT_THAT records a failure and goes on, so this ASSERT keeps body[0] and body[1] from
    // being read out of a shorter log.
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(out, body[0] + "\n" + body[1] + "\n");
}

TEST_F(CleanSafety, AServerThatStartsDuringTheRunStopsTheHiveWriteAndTheLogSaysSo) {
    MakeOneOfEachKind();
    const std::string hive = ReadHive("user.reg");
    WriteConfig(ALL_KINDS);
    SetArguments({L"/LOG"});
    // The server "starts" once the folder is gone, as a program of the
    // prefix could start meanwhile.
    winepfx::SetServerRunningCheck(
        [this](const fs::path&) { return !fs::exists(C("Vendor\\App")); });
    {
        HClean clean;
        EXPECT_THROW(clean.Execute(), ECleanError);
    }
    EXPECT_FALSE(fs::exists(C("Vendor\\App")));
    EXPECT_EQ(ReadHive("user.reg"), hive);
    const auto body = LogBody();
    // Four steps of two lines each (heading and entry) and the closing line make nine. Folders,
    // files and masks fill body[0] to body[5], so the key step's heading is body[6]. What was
    // deleted before the server started stays deleted.
    ASSERT_EQ(body.size(), 9u);
    EXPECT_EQ(body[6], "-- EraseRegKeys: K");
    // 80000001 is the value of HKEY_CURRENT_USER, which the configuration gives by name. The
    // refusal comes in place of the entry's "Deleting" line, not after it.
    EXPECT_THAT(body[7], ::testing::StartsWith("RegKey \"80000001\\Software\\Vendor\" REFUSED: "
                                               "The Wine server is running"));
    EXPECT_EQ(body[8], "Run stopped in EraseRegKeys: the rest of its entries and the steps after "
                       "it were not done.");
}

TEST_F(CleanSafety, AWriteThatFailsAfterItsLineSaysTheKeyWasNotDeleted) {
    MakeOneOfEachKind();
    const std::string hive = ReadHive("user.reg");
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nRegKeys=K\n"
                "[K]\n1=HKEY_CURRENT_USER,Software\\Vendor\n");
    SetArguments({L"/LOG"});
    // Not running when the step starts and when the entry is checked; running
    // by the time the hive is written.
    int asked = 0;
    // Calls 1 and 2 give false and call 3 gives true (3 > 2). The test depends on the engine
    // asking exactly twice before the write, so a check added ahead of it would change the
    // expected lines. Only the key step is configured, which keeps the count small.
    winepfx::SetServerRunningCheck([&asked](const fs::path&) { return ++asked > 2; });
    {
        HClean clean;
        EXPECT_THROW(clean.Execute(), ECleanError);
    }
    EXPECT_EQ(ReadHive("user.reg"), hive);
    const auto body = LogBody();
    // Heading, "Deleting" line, its correction and the closing line. The "Deleting" line is
    // already logged when the write fails, so a further line must take it back.
    ASSERT_EQ(body.size(), 4u);
    EXPECT_EQ(body[1], "Deleting RegKey \"80000001\\Software\\Vendor\"");
    EXPECT_THAT(body[2], ::testing::StartsWith("RegKey \"80000001\\Software\\Vendor\" NOT "
                                               "DELETED: The Wine server is running"));
    EXPECT_THAT(body[3], ::testing::StartsWith("Run stopped in EraseRegKeys"));
}

// Every prefix maps Z: to "/".
class ThroughDriveZ : public CleanSafety {
protected:
    // The base class goes first, since the link is made inside the prefix's dosdevices folder,
    // which must exist by then.
    void SetUp() override {
        CleanSafety::SetUp();
        fs::create_directory_symlink("/", Prefix() / "dosdevices" / "z:");
    }
    // Gives the Z: form of a Unix path: /home/tester becomes Z:\home\tester. The configuration and
    // the expected log lines both use it, so their spelling agrees.
    static std::string Z(const fs::path& unixPath) {
        std::string path = "Z:" + unixPath.string();
        for (auto& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }
};

TEST_F(ThroughDriveZ, OnlyWhatLiesBelowHomeIsReached) {
    WriteText(Home() / "Old" / "Cache" / "junk.txt", "junk");
    WriteText(Home() / "notes.txt", "notes");
    WriteText(Home() / "keep.txt", "keep");
    const std::string home = Z(Home());
    const std::string prefix = Z(Prefix());
    // One allowed entry, [D] 4, stands among refused ones, which shows that a refusal skips its
    // entry and lets the run go on. [D] 3 hides its real target behind "..": Z:\tmp\x\.. means
    // /tmp. The file and the mask in the prefix are refused for a reason of their own, other than
    // that for the prefix folder.
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nFolders=D\nFiles=F\nFileMasks=M\n[D]\n1=" + home +
                "\n2=" + prefix + "\n3=Z:\\tmp\\x\\..\n4=" + home + "\\Old\\Cache\\\n[F]\n1=" +
                prefix + "\\user.reg\n2=" + home + "\\notes.txt\n[M]\n1=" + prefix + "\\*.reg\n");
    SetArguments({L"/LOG"});
    const auto before = Snapshot();
    {
        HClean clean;
        clean.Execute();
    }
    EXPECT_THAT(
        LogBody(),
        ElementsAre(
            "-- EraseFolders: D",
            "Folder \"" + home + "\" REFUSED: it is your home folder or a folder that holds it.",
            "Folder \"" + prefix + "\" REFUSED: it is the Wine prefix or a folder that holds it.",
            ::testing::StartsWith("Folder \"Z:\\tmp\\x\\..\" REFUSED: it is "),
            "Deleting Folder \"" + home + "\\Old\\Cache\\\"", "-- EraseFiles: F",
            "File \"" + prefix +
                "\\user.reg\" REFUSED: it belongs to the Wine prefix itself (its "
                "registry files or drive links), not to one of its drives.",
            "File \"" + home +
                "\\notes.txt\" REFUSED: it lies directly in your home folder (only what lies "
                "in a folder of it may be deleted).",
            "-- EraseFileMasks: M",
            "FileMasks \"" + prefix +
                "\\*.reg\" REFUSED: it belongs to the Wine prefix itself (its "
                "registry files or drive links), not to one of its drives."));
    // The expected state is the old one less the Cache folder and its file. Old, now empty, must
    // remain, as must keep.txt, which no entry names.
    auto after = before;
    after.erase("home/tester/Old/Cache/");
    after.erase("home/tester/Old/Cache/junk.txt");
    EXPECT_EQ(Snapshot(), after);
}

TEST_F(CleanSafety, SharedClassContainersAreNoProgrammaticIdentifiers) {
    // As in a fresh prefix: "CLSID" is also the class moniker's identifier,
    // so HKCR\CLSID\CLSID holds a class identifier.
    AppendToHive("system.reg", "\n[Software\\\\Classes\\\\CLSID] 1700000000\n@=\"ClassMoniker\"\n"
                               "\n[Software\\\\Classes\\\\CLSID\\\\CLSID] 1700000000\n"
                               "@=\"{0000031A-0000-0000-C000-000000000046}\"\n"
                               "\n[Software\\\\Classes\\\\Interface\\\\CLSID] 1700000000\n"
                               "@=\"{00000000-0000-0000-C000-000000000046}\"\n"
                               "\n[Software\\\\Classes\\\\Two.Ids\\\\CLSID] 1700000000\n"
                               "@=\"{11111111-2222-3333-4444-555555555555}, {0}\"\n"
                               "\n[Software\\\\Classes\\\\Bare.Id\\\\CLSID] 1700000000\n"
                               "@=\"11111111-2222-3333-4444-555555555555\"\n");
    const std::string hive = ReadHive("system.reg");
    // Entries 1 and 2 differ only in letter case and must both be refused. CLSID and Interface
    // have a CLSID subkey with a well-formed identifier, so looking at that value alone would let
    // them through; the name itself has to stop them. Entry 6 fails for its backslash, entry 7
    // because text follows the first closing brace, and entry 8 because its identifier has no
    // braces.
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nComServers=C\n[C]\n1=CLSID\n2=clsid\n3=Interface\n"
                "4=Component Categories\n5=*\n6=CLSID\\{11111111-2222-3333-4444-555555555555}\n"
                "7=Two.Ids\n8=Bare.Id\n");
    SetArguments({L"/LOG"});
    {
        HClean clean;
        clean.Execute();
    }
    const std::string shared = " REFUSED: it names a key that all programs share, not a "
                               "programmatic identifier.";
    EXPECT_THAT(LogBody(),
                ElementsAre("-- UnregisterComServers: C", "Unregister Server \"CLSID\"" + shared,
                            "Unregister Server \"clsid\"" + shared,
                            "Unregister Server \"Interface\"" + shared,
                            "Unregister Server \"Component Categories\"" + shared,
                            "Unregister Server \"*\"" + shared,
                            "Unregister Server \"CLSID\\{11111111-2222-3333-4444-555555555555}\" "
                            "REFUSED: an identifier names one key directly below the classes "
                            "root, never a path.",
                            "Unregister Server \"Two.Ids\" REFUSED: its CLSID "
                            "\"{11111111-2222-3333-4444-555555555555}, {0}\" is not one class "
                            "identifier in braces.",
                            "Unregister Server \"Bare.Id\" REFUSED: its CLSID "
                            "\"11111111-2222-3333-4444-555555555555\" is not one class "
                            "identifier in braces."));
    EXPECT_EQ(ReadHive("system.reg"), hive);
}

TEST_F(CleanSafety, AFolderEntryThatIsALinkRemovesTheLinkOnly) {
    const fs::path target = Home() / "Projects";
    WriteText(target / "design.dst", "precious");
    WriteText(target / "sub" / "more.dst", "precious too");
    MakeDir("Vendor");
    fs::create_directory_symlink(target, C("Vendor\\Projects"));
    // The same folder is listed twice: the second entry must find nothing, which shows that the
    // first removed the link.
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nFolders=D\n[D]\n1=C:\\Vendor\\Projects\n"
                "2=C:\\Vendor\\Projects\n");
    SetArguments({L"/LOG"});
    {
        HClean clean;
        clean.Execute();
    }
    EXPECT_THAT(LogBody(),
                ElementsAre("-- EraseFolders: D", "Deleting Folder \"C:\\Vendor\\Projects\"",
                            "Folder \"C:\\Vendor\\Projects\" NOT FOUND."));
    // symlink_status looks at the link itself. Plain fs::exists(path) follows it, so a link left
    // behind with its target gone would wrongly count as removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(C("Vendor\\Projects"))));
    EXPECT_EQ(ReadText(target / "design.dst"), "precious");
    EXPECT_EQ(ReadText(target / "sub" / "more.dst"), "precious too");
}

} // namespace
