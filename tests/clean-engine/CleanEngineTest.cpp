// The engine on a Wine prefix: what a configuration names is removed, exactly
// that, with the exact log lines; the configuration search, the Config keys
// and the edge cases of the steps.
#include "EngineFixture.h"

#include "platform/Restart.h"
#include "support/ShellUtils.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

namespace {

// Text in the hive file's own form, so each backslash of a key is doubled there. Software\Vendor
// is deleted with its subkey, while VendorKeep and VendorShared only begin with the same letters
// and catch a deletion that matches by prefix. VendorShared loses a single value. The blank line
// after each block matters: the tests cut blocks out together with it.
const char* const USER_BLOCKS = "\n"
                                "[Software\\\\Vendor] 1700000000\n"
                                "\"Owner\"=\"vendor\"\n"
                                "\n"
                                "[Software\\\\Vendor\\\\App\\\\Settings] 1700000000\n"
                                "\"Window\"=dword:00000001\n"
                                "\n"
                                "[Software\\\\VendorKeep] 1700000000\n"
                                "\"Kept\"=\"yes\"\n"
                                "\n"
                                "[Software\\\\VendorShared] 1700000000\n"
                                "\"VendorPath\"=\"C:\\\\Program Files\\\\Vendor\"\n"
                                "\"Other\"=\"stays\"\n"
                                "\n";

// Vendor.Document leads through its CLSID subkey to the class whose InprocServer32 names the DLL,
// so unregistering it has three blocks to remove. Vendor.NoClsid lacks that subkey and has to
// stay, as has Vendor\Other beside the deleted Vendor\App.
const char* const SYSTEM_BLOCKS = "\n"
                                  "[Software\\\\Vendor\\\\App] 1700000000\n"
                                  "\"Version\"=\"1.0\"\n"
                                  "\n"
                                  "[Software\\\\Vendor\\\\Other] 1700000000\n"
                                  "\"Version\"=\"2.0\"\n"
                                  "\n"
                                  "[Software\\\\Classes\\\\Vendor.Document] 1700000000\n"
                                  "@=\"Vendor Document\"\n"
                                  "\n"
                                  "[Software\\\\Classes\\\\Vendor.Document\\\\CLSID] 1700000000\n"
                                  "@=\"{AAAAAAAA-0000-0000-0000-000000000001}\"\n"
                                  "\n"
                                  "[Software\\\\Classes\\\\CLSID\\\\{AAAAAAAA-0000-0000-0000-"
                                  "000000000001}\\\\InprocServer32] 1700000000\n"
                                  "@=\"C:\\\\Program Files\\\\Vendor\\\\App\\\\doc.dll\"\n"
                                  "\n"
                                  "[Software\\\\Classes\\\\Vendor.NoClsid] 1700000000\n"
                                  "@=\"No class\"\n"
                                  "\n";

// [Ligth] is spelt as the engine spells its default mode. Its lists name sections, and those
// sections hold the entries. Most lists pair something that exists with something absent, so that
// both log lines appear. The macro is defined in upper case and used in lower case, and the second
// registry root is in lower case with a blank before the comma; both spellings must be understood.
const char* const FULL_CONFIG = "[Config]\n"
                                "Caption=Remove Vendor App\n"
                                "LogFile=clean.log\n"
                                "[Macros]\n"
                                "VENDOR=%PROGRAMFILESDIR%\\Vendor\n"
                                "[Ligth]\n"
                                "Folders=AppFolders, Roaming\n"
                                "Files=AppFiles\n"
                                "FileMasks=Masks\n"
                                "RegKeys=Keys\n"
                                "RegValues=Values\n"
                                "ComServers=Com\n"
                                "Reboot=False\n"
                                "[AppFolders]\n"
                                "1=%vendor%\\App\n"
                                "2=C:\\Missing\\Folder\n"
                                "[Roaming]\n"
                                "1=%AppData%\\Vendor\n"
                                "[AppFiles]\n"
                                "1=C:\\windows\\vendor.ini\n"
                                "2=C:\\windows\\absent.ini\n"
                                "[Masks]\n"
                                "1=C:\\Temp\\*.vtmp\n"
                                "2=C:\\Temp\\*.none\n"
                                "[Keys]\n"
                                "1=HKEY_CURRENT_USER,Software\\Vendor\n"
                                "2=hkey_local_machine , Software\\Vendor\\App\n"
                                "3=HKEY_CURRENT_USER,Software\\Absent\n"
                                "[Values]\n"
                                "1=HKEY_CURRENT_USER,Software\\VendorShared,VendorPath\n"
                                "2=HKEY_CURRENT_USER,Software\\VendorShared,Absent\n"
                                "3=HKEY_CURRENT_USER,Software\\NoKey,Name\n"
                                "[Com]\n"
                                "1=Vendor.Document\n"
                                "2=Vendor.NoClsid\n";

// Cuts the first occurrence of `part` out of the text. A part that does not occur fails the test,
// so an expectation cannot pass because its block was mistyped.
std::string Without(std::string text, const std::string& part) {
    const std::size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    // EXPECT_NE does not stop the function, and erase at npos would throw std::out_of_range.
    if (at != std::string::npos)
        text.erase(at, part.size());
    return text;
}

// Adds to the engine fixture a made-up installation in which things to delete lie next to similar
// things that must survive.
class CleanEngine : public EngineFixture {
protected:
    // Call this before Snapshot, so that the comparison covers the survivors: Keep, VendorOther,
    // keep.ini and keep.txt. B.VTMP is there because the mask *.vtmp has to match without regard
    // to case.
    void MakeVendorInstallation() {
        MakeFile("Program Files\\Vendor\\App\\app.exe", "MZ");
        MakeFile("Program Files\\Vendor\\App\\lang\\en.txt", "english");
        MakeFile("Program Files\\Vendor\\Keep\\keep.txt", "keep");
        MakeFile(AppDataRelative() + "\\Vendor\\settings.xml", "<s/>");
        MakeFile(AppDataRelative() + "\\VendorOther\\other.xml", "<o/>");
        MakeFile("windows\\vendor.ini", "[v]");
        MakeFile("windows\\keep.ini", "[k]");
        MakeFile("Temp\\a.vtmp", "a");
        MakeFile("Temp\\B.VTMP", "b");
        MakeFile("Temp\\keep.txt", "k");
        AppendToHive("user.reg", USER_BLOCKS);
        AppendToHive("system.reg", SYSTEM_BLOCKS);
    }

    // The roaming application data folder below C:\, as the prefix names it.
    std::string AppDataRelative() const {
        // The folder is asked of the prefix, so the tests do not fix its place. substr(3) drops
        // the leading "C:\", which the check just before it confirms; the result suits MakeFile,
        // which takes paths below the drive.
        const std::string appData = Narrow(GetSpecialFolder(CSIDL_APPDATA));
        EXPECT_EQ(appData.rfind("C:\\", 0), 0u) << appData;
        return appData.substr(3);
    }
};

// Compares the whole tree before and after a real run. The expected state is the earlier snapshot
// with the named files and registry blocks taken out, so one deletion too many shows up just like
// one too few.
TEST_F(CleanEngine, RemovesExactlyWhatTheConfigurationNames) {
    MakeVendorInstallation();
    WriteConfig(FULL_CONFIG);
    SetArguments({L"/LOG"});
    // Taken once the installation and the configuration are in place, as everything later is
    // measured against these three copies.
    const auto before = Snapshot();
    const std::string userBefore = ReadHive("user.reg");
    const std::string systemBefore = ReadHive("system.reg");

    std::vector<int> progress;
    {
        HClean clean;
        EXPECT_EQ(Narrow(clean.ConfirmMsg()), "Are you sure you want to delete the Application ?");
        // The callback notes the step counter at each call. Seven calls with 1 to 7 are expected,
        // the same number as the keys in [Ligth]; Reboot=False and absent entries still leave the
        // count at 7.
        clean.SetOnProgress([&](HClean& c) { progress.push_back(c.ProgressCurrent()); });
        clean.Execute();
        EXPECT_EQ(clean.ProgressCurrent(), 7);
    }
    EXPECT_THAT(progress, ElementsAre(1, 2, 3, 4, 5, 6, 7));
    EXPECT_TRUE(dialogs.empty());

    const std::string appData = Narrow(GetSpecialFolder(CSIDL_APPDATA));
    // Two entries leave no line at all: the value below Software\NoKey, whose key does not exist,
    // and Vendor.NoClsid, which has no CLSID. Root keys appear as handle values, 80000001 for
    // HKEY_CURRENT_USER and 80000002 for HKEY_LOCAL_MACHINE, however the configuration spelt them.
    EXPECT_THAT(LogBody(), ElementsAreArray(std::vector<std::string>{
                               "-- EraseFolders: AppFolders, Roaming",
                               "Deleting Folder \"C:\\Program Files\\Vendor\\App\"",
                               "Folder \"C:\\Missing\\Folder\" NOT FOUND.",
                               "Deleting Folder \"" + appData + "\\Vendor\"",
                               "-- EraseFiles: AppFiles",
                               "Deleting File \"C:\\windows\\vendor.ini\"",
                               "File \"C:\\windows\\absent.ini\" NOT FOUND.",
                               "-- EraseFileMasks: Masks",
                               "Deleting FileMasks \"C:\\Temp\\*.vtmp\"",
                               "FileMasks \"C:\\Temp\\*.none\" NOT FOUND.",
                               "-- EraseRegKeys: Keys",
                               "Deleting RegKey \"80000001\\Software\\Vendor\"",
                               "Deleting RegKey \"80000002\\Software\\Vendor\\App\"",
                               "RegKey \"80000001\\Software\\Absent\" NOT FOUND.",
                               "-- EraseRegValues: Values",
                               "Deleting RegValue \"VendorPath\" in \"Software\\VendorShared\"",
                               "RegValue \"Absent\" in \"Software\\VendorShared\" NOT FOUND.",
                               "-- UnregisterComServers: Com",
                               "Unregister Server \"Vendor.Document\"",
                           }));

    // Everything else is byte for byte as it was.
    auto expected = before;
    // Snapshot keys are paths relative to Root with forward slashes, and a folder's key ends in a
    // slash. The Windows paths are therefore converted before they are looked up.
    const std::string c = fs::relative(DriveC(), Root()).string() + "/";
    const std::string roaming =
        c + fs::path(C(AppDataRelative())).lexically_relative(DriveC()).string();
    // erase returns the number of keys removed, so the check for 1 also proves that the path
    // existed before the run. Folders and their contents are separate keys and have to be listed
    // one by one.
    for (const std::string& gone :
         {c + "Program Files/Vendor/App/", c + "Program Files/Vendor/App/app.exe",
          c + "Program Files/Vendor/App/lang/", c + "Program Files/Vendor/App/lang/en.txt",
          roaming + "/Vendor/", roaming + "/Vendor/settings.xml", c + "windows/vendor.ini",
          c + "Temp/a.vtmp", c + "Temp/B.VTMP"})
        EXPECT_EQ(expected.erase(gone), 1u) << gone;
    // The deleted key takes its subkey App\Settings along, although the configuration names only
    // the parent. VendorShared loses one line and keeps its other value and its timestamp.
    const std::string userAfter = Without(
        Without(Without(userBefore, "[Software\\\\Vendor] 1700000000\n\"Owner\"=\"vendor\"\n\n"),
                "[Software\\\\Vendor\\\\App\\\\Settings] 1700000000\n"
                "\"Window\"=dword:00000001\n\n"),
        "\"VendorPath\"=\"C:\\\\Program Files\\\\Vendor\"\n");
    std::string systemAfter =
        Without(systemBefore, "[Software\\\\Vendor\\\\App] 1700000000\n\"Version\"=\"1.0\"\n\n");
    // Unregistering removes the program identifier, its CLSID subkey and the class's
    // InprocServer32 block. The class identifier read from the second is what leads to the third.
    systemAfter = Without(systemAfter, "[Software\\\\Classes\\\\Vendor.Document] 1700000000\n"
                                       "@=\"Vendor Document\"\n\n");
    systemAfter =
        Without(systemAfter, "[Software\\\\Classes\\\\Vendor.Document\\\\CLSID] 1700000000\n"
                             "@=\"{AAAAAAAA-0000-0000-0000-000000000001}\"\n\n");
    systemAfter = Without(systemAfter, "[Software\\\\Classes\\\\CLSID\\\\{AAAAAAAA-0000-0000-0000-"
                                       "000000000001}\\\\InprocServer32] 1700000000\n"
                                       "@=\"C:\\\\Program Files\\\\Vendor\\\\App\\\\doc.dll\"\n\n");
    const std::string prefix = fs::relative(Prefix(), Root()).string() + "/";
    // The hives are files in the snapshot too; their old contents are replaced by the edited text,
    // so a stray change elsewhere in a hive fails the comparison.
    expected[prefix + "user.reg"] = userAfter;
    expected[prefix + "system.reg"] = systemAfter;

    const auto after = Snapshot();
    // Checked in both directions: this loop finds files that are gone or altered, the next one
    // finds files that are new. Going path by path names the culprit instead of printing two whole
    // trees.
    for (const auto& [path, content] : expected) {
        const auto it = after.find(path);
        if (it == after.end())
            ADD_FAILURE() << "missing after the run: " << path;
        else
            EXPECT_EQ(it->second, content) << path;
    }
    for (const auto& [path, content] : after)
        EXPECT_TRUE(expected.count(path)) << "unexpected after the run: " << path;
}

// A preview takes the same decisions as a real run and reports them in the log and on standard
// output, with the tree and both hives unchanged.
TEST_F(CleanEngine, PreviewLogsEverythingAndChangesNothing) {
    MakeVendorInstallation();
    WriteConfig(std::string(FULL_CONFIG) + "[Strong]\n");
    // Switches work with a dash as well as a slash and in either case.
    SetArguments({L"-log", L"/PREVIEW"});
    const auto before = Snapshot();

    ::testing::internal::CaptureStdout();
    {
        HClean clean;
        EXPECT_TRUE(clean.Preview());
        clean.Execute();
    }
    const std::string out = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(Snapshot(), before);
    const std::vector<std::string> body = LogBody();
    // Nineteen lines as in the real run: six headings, eight deletions or removals and five absent
    // entries. ASSERT stops here on a mismatch, because the fixed indices below would otherwise
    // read past the end.
    ASSERT_EQ(body.size(), 19u);
    EXPECT_EQ(body[1], "Deleting Folder \"C:\\Program Files\\Vendor\\App\"");
    EXPECT_EQ(body[18], "Unregister Server \"Vendor.Document\"");
    std::string joined;
    for (const std::string& line : body)
        joined += line + "\n";
    // Standard output carries the log's body line for line, with nothing added.
    EXPECT_EQ(out, joined);
    // The preview mark is searched for in the whole file, as LogBody's lines were compared with
    // standard output already.
    EXPECT_THAT(ReadText(ProgramFolder() / "clean.log"),
                HasSubstr("(PREVIEW: nothing is deleted)"));
}

// A real run unpacks the .nin file into a .$$$ copy next to the program; a preview has to read the
// packed configuration without leaving that trace.
TEST_F(CleanEngine, PreviewOfAPackedConfigurationWritesNoTemporaryCopy) {
    MakeFile("Vendor\\a.txt");
    WritePackedConfig("[Config]\nCaption=Packed\n[Ligth]\nFolders=F\n[F]\n1=C:\\Vendor\n");
    SetArguments({L"/PREVIEW"});
    ::testing::internal::CaptureStdout();
    {
        HClean clean;
        EXPECT_EQ(Narrow(clean.IniFile().ReadString(L"Config", L"Caption", L"")), "Packed");
        clean.Execute();
        // Checked while the engine is still alive. After its destruction the copy would be gone in
        // any case and the check would prove nothing.
        EXPECT_FALSE(fs::exists(ProgramSibling(".$$$")));
    }
    // The exact text also shows that a preview reports on standard output without the /LOG switch.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "-- EraseFolders: F\nDeleting Folder \"C:\\Vendor\"\n");
    EXPECT_TRUE(fs::exists(C("Vendor\\a.txt")));
}

// One arrangement of the two configuration files and what the search makes of it. A case sets
// either `caption` or `message` and leaves the other null, and `caption` decides which branch the
// test takes.
struct SearchCase {
    const char* name;
    const char* ini;     // nullptr: no .ini file
    const char* packed;  // nullptr: no .nin file; "garbage": not a zlib stream
    const char* caption; // expected caption, nullptr: Create fails
    const char* message; // part of the expected error
};

class ConfigurationSearch : public EngineFixture,
                            public ::testing::WithParamInterface<SearchCase> {};

// Sets up the files of one case, then either reads the caption back, which tells the two sources
// apart, or expects construction to fail with a message naming the culprit.
TEST_P(ConfigurationSearch, FindsTheConfigurationOrSaysWhy) {
    const SearchCase& c = GetParam();
    if (c.ini)
        WriteConfig(c.ini);
    if (c.packed && std::string(c.packed) == "garbage")
        WriteText(ProgramSibling(".nin"), "this is no zlib stream");
    else if (c.packed)
        WritePackedConfig(c.packed);

    if (c.caption) {
        HClean clean;
        // Asked for in lower case while most of the cases write [Config] and Caption, so section
        // and key names must match without regard to case.
        EXPECT_EQ(Narrow(clean.IniFile().ReadString(L"config", L"caption", L"")), c.caption);
        // The temporary copy exists exactly when the caption came from the packed file, so a plain
        // .ini that wins must not cause any unpacking.
        EXPECT_EQ(fs::exists(ProgramSibling(".$$$")), std::string(c.caption) == "Packed");
    } else {
        try {
            HClean clean;
            ADD_FAILURE() << "Create succeeded";
        } catch (const ECleanError& error) {
            const std::string text = Narrow(error.Message());
            EXPECT_THAT(text, HasSubstr(c.message));
        }
    }
    // Holds on both branches. When construction throws, the destructor of HClean does not run, so
    // a copy unpacked before the refusal has to be removed by other means.
    EXPECT_FALSE(fs::exists(ProgramSibling(".$$$")));
}

// An .ini file counts only with a Caption that is not empty; otherwise the search goes on to the
// .nin file, and a Caption missing there too ends it. When both files have one, the .ini file
// wins. The names given here become the test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigurationSearch,
    ::testing::Values(
        SearchCase{"PlainIni", "[Config]\nCaption=Plain\n", "[Config]\nCaption=Packed\n", "Plain",
                   nullptr},
        SearchCase{"IniWithoutCaption", "[Config]\nMode=X\n", "[Config]\nCaption=Packed\n",
                   "Packed", nullptr},
        SearchCase{"IniWithEmptyCaption", "[Config]\nCaption=\n", "[Config]\nCaption=Packed\n",
                   "Packed", nullptr},
        SearchCase{"OnlyPacked", nullptr, "[config]\ncaption=Packed\n", "Packed", nullptr},
        SearchCase{"BothMissing", nullptr, nullptr, nullptr, "clean.nin"},
        SearchCase{"IniWithoutCaptionNoPacked", "[Config]\n", nullptr, nullptr, "clean.nin"},
        SearchCase{"PackedWithoutCaption", nullptr, "[Config]\nMode=X\n", nullptr,
                   "clean.nin holds no Caption"},
        SearchCase{"PackedGarbage", nullptr, "garbage", nullptr, "clean.nin"}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the whole message: two places in the user's folder, two beside the program, then the
// advice. The packed file does exist here, so its line gives a different reason from the three
// that were not found.
TEST_F(CleanEngine, TheNotFoundMessageNamesEveryPlaceTriedAndHowToMakeOne) {
    WritePackedConfig("[Config]\nMode=X\n");
    const std::string user = (Home() / ".config" / "clean").string();
    try {
        HClean clean;
        FAIL() << "Create succeeded";
    } catch (const ENoConfiguration& error) {
        EXPECT_EQ(Narrow(error.Message()),
                  "No configuration found. clean looked for:\n  " + user +
                      "/clean.ini not found\n  " + user + "/clean.nin not found\n  " +
                      ProgramSibling(".ini").string() + " not found\n  " +
                      ProgramSibling(".nin").string() +
                      " holds no Caption in its Config section\nWrite " + user +
                      "/clean.ini (start from a copy of "
                      "/usr/share/doc/tessaro/clean.ini.example, which shows the format), or "
                      "name a configuration with --config FILE.");
    }
}

// Without keys of its own, [Config] yields the modes Ligth and Strong and the standard question.
// Mode, ModeSHIFT and ConfirmMsg replace them, and the quotes around the question are dropped.
TEST_F(CleanEngine, ConfigDefaultsAndValues) {
    WriteConfig("[Config]\nCaption=X\n");
    {
        HClean clean;
        EXPECT_EQ(Narrow(clean.Mode()), "Ligth");
        EXPECT_EQ(Narrow(clean.ConfirmMsg()), "Are you sure you want to delete the Application ?");
        // Before this call Mode() gives the normal mode; afterwards it gives the shifted one, with
        // no run in between.
        clean.UseModeShift();
        EXPECT_EQ(Narrow(clean.Mode()), "Strong");
    }
    WriteConfig("[Config]\nCaption=X\nMode=Soft\nModeSHIFT=Hard\nConfirmMsg=\"Remove it?\"\n");
    HClean clean;
    EXPECT_EQ(Narrow(clean.Mode()), "Soft");
    EXPECT_EQ(Narrow(clean.ConfirmMsg()), "Remove it?");
    clean.UseModeShift();
    EXPECT_EQ(Narrow(clean.Mode()), "Hard");
}

TEST_F(CleanEngine, AMissingModeSectionStopsTheRunBeforeItsFirstStep) {
    WriteConfig("[Config]\nCaption=X\nMode=Nowhere\n[Ligth]\nFolders=D\n[D]\n1=C:\\D\n");
    SetArguments({L"/LOG"});
    {
        HClean clean;
        EXPECT_THROW(clean.Execute(), EConfigProblems);
        EXPECT_EQ(clean.ProgressCurrent(), 0);
        EXPECT_FALSE(clean.RunComplete());
    }
    EXPECT_THAT(LogBody(),
                ElementsAre(ProgramSibling(".ini").string() +
                                ", line 3: \"Mode=Nowhere\": there is no section [Nowhere], so a "
                                "run with this mode would delete nothing.",
                            "Run stopped before its first step: nothing was deleted."));
    EXPECT_TRUE(dialogs.empty());
}

// A1 comes before the empty name and is a valid target, yet it has to survive: the whole
// configuration is checked before the first step, so a late mistake cannot leave a half-finished
// run.
TEST_F(CleanEngine, AnEmptyNameInTheListStopsTheRunBeforeAnythingIsDeleted) {
    MakeDir("A1");
    MakeDir("B1");
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nFolders=A,,B\nFiles=F\n[A]\n1=C:\\A1\n"
                "[B]\n1=C:\\B1\n[F]\n1=C:\\f\n");
    SetArguments({L"/LOG"});
    {
        HClean clean;
        EXPECT_THROW(clean.Execute(), EConfigProblems);
        EXPECT_EQ(clean.ProgressCurrent(), 0);
    }
    EXPECT_TRUE(dialogs.empty());
    const auto body = LogBody();
    // One line for the problem and one saying that the run stopped; ASSERT protects the index
    // below.
    ASSERT_EQ(body.size(), 2u);
    EXPECT_THAT(body[0], HasSubstr("line 4: \"Folders=A,,B\": the list names an empty section"));
    EXPECT_TRUE(fs::exists(C("A1")));
    EXPECT_TRUE(fs::exists(C("B1")));
}

// The blank inside "Nothing Here" belongs to the name: lists are split at commas alone, so there
// is one problem and not two.
TEST_F(CleanEngine, AMissingEntrySectionIsNamedInTheProblem) {
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nFileMasks=Nothing Here\n");
    HClean clean;
    try {
        clean.Execute();
        ADD_FAILURE() << "the run went on";
    } catch (const EConfigProblems& error) {
        ASSERT_EQ(error.Problems().size(), 1u);
        EXPECT_EQ(Narrow(error.Problems()[0].what), "there is no section [Nothing Here].");
    }
    EXPECT_TRUE(dialogs.empty());
}

// With AllAppData on, each section's own entries are followed by the Corvane folder of each
// profile under Documents and Settings. Only the exact spelling "True" turns this on.
TEST_F(CleanEngine, AllAppDataVisitsEveryProfileOncePerSection) {
    MakeFile("Documents and Settings\\anna\\Corvane\\x.dat");
    MakeDir("Documents and Settings\\bert");
    // A plain file among the profiles: it must neither be taken for a profile nor be deleted.
    MakeFile("Documents and Settings\\notes.txt");
    MakeDir("One");
    const std::string sections = "[Ligth]\nFolders=S1, S2\n[S1]\n1=C:\\One\n[S2]\n1=C:\\Two\n";
    // The order matters. The run with "true" deletes C:\One and leaves the profiles alone, so the
    // run with "True" finds C:\One absent and anna's folder still there.
    for (const char* flag : {"true", "True"}) {
        WriteConfig(std::string("[Config]\nCaption=X\nAllAppData=") + flag + "\n" + sections);
        SetArguments({L"/LOG"});
        {
            HClean clean;
            clean.Execute();
        }
        if (std::string(flag) == "true") {
            EXPECT_THAT(LogBody(),
                        ElementsAre("-- EraseFolders: S1, S2", "Deleting Folder \"C:\\One\"",
                                    "Folder \"C:\\Two\" NOT FOUND."));
            EXPECT_TRUE(fs::exists(C("Documents and Settings\\anna\\Corvane\\x.dat")));
        } else {
            // The profiles are visited twice, once after S1 and once after S2. The first visit
            // deletes anna's folder, so the second reports it as NOT FOUND; bert has none either
            // time.
            EXPECT_THAT(
                LogBody(),
                ElementsAre("-- EraseFolders: S1, S2", "Folder \"C:\\One\" NOT FOUND.",
                            "Deleting Folder \"C:\\Documents and Settings\\anna\\Corvane\"",
                            "Folder \"C:\\Documents and Settings\\bert\\Corvane\" NOT FOUND.",
                            "Folder \"C:\\Two\" NOT FOUND.",
                            "Folder \"C:\\Documents and Settings\\anna\\Corvane\" NOT FOUND.",
                            "Folder \"C:\\Documents and Settings\\bert\\Corvane\" NOT FOUND."));
            EXPECT_FALSE(fs::exists(C("Documents and Settings\\anna\\Corvane")));
            EXPECT_TRUE(fs::exists(C("Documents and Settings\\notes.txt")));
        }
    }
}

// Documents and Settings does not exist in this prefix. The profile visit then adds no line to the
// log and raises no error.
TEST_F(CleanEngine, AllAppDataWithoutProfilesFolderVisitsOnlyTheConfiguredFolders) {
    WriteConfig("[Config]\nCaption=X\nAllAppData=True\n[Ligth]\nFolders=S\n[S]\n1=C:\\One\n");
    SetArguments({L"/LOG"});
    {
        HClean clean;
        clean.Execute();
    }
    EXPECT_THAT(LogBody(), ElementsAre("-- EraseFolders: S", "Folder \"C:\\One\" NOT FOUND."));
}

// A log needs both a switch and a name. The switch is a slash or dash followed by a word that
// begins with "log" in either case, so "/logging" counts while a bare "LOG", an empty argument or
// a lone "/" does not. A missing LogFile key means clean.log, whereas an empty one means no log.
TEST_F(CleanEngine, LogOnlyWithTheSwitchAndANonEmptyName) {
    struct Case {
        const char* config;
        std::vector<std::wstring> arguments;
        const char* logName; // nullptr: no log
    } cases[] = {
        {"[Config]\nCaption=X\nLogFile=\n[Ligth]\n", {L"/LOG"}, nullptr},
        {"[Config]\nCaption=X\nLogFile=my.log\n[Ligth]\n", {}, nullptr},
        {"[Config]\nCaption=X\nLogFile=my.log\n[Ligth]\n", {L"LOG", L"", L"/"}, nullptr},
        {"[Config]\nCaption=X\n[Ligth]\n", {L"/logging"}, "clean.log"},
        {"[Config]\nCaption=X\nLogFile=\"my.log\"\n[Ligth]\n", {L"-Log"}, "my.log"},
    };
    for (const Case& c : cases) {
        // Empties the program's folder first, so that a log of the previous case cannot pass for
        // one of this case.
        for (const auto& entry : fs::directory_iterator(ProgramFolder()))
            fs::remove(entry.path());
        WriteConfig(c.config);
        SetArguments(c.arguments);
        {
            HClean clean;
            clean.Execute();
        }
        std::vector<std::string> written;
        // Collects everything except the configuration, so a log written under an unexpected name
        // is noticed as well.
        for (const auto& entry : fs::directory_iterator(ProgramFolder()))
            if (entry.path().filename() != "clean.ini")
                written.push_back(entry.path().filename().string());
        if (c.logName) {
            EXPECT_THAT(written, ElementsAre(c.logName)) << c.config;
            // [Ligth] lists nothing, so the run adds no lines of its own to the body.
            EXPECT_TRUE(LogBody(c.logName).empty());
        } else {
            EXPECT_TRUE(written.empty()) << c.config;
        }
    }
}

// Backslashes in LogFile separate folders, and a leading one does not mean the root of a drive:
// both spellings lead to the same file.
TEST_F(CleanEngine, TheLogNameIsTakenBelowTheProgramsFolder) {
    fs::create_directories(ProgramFolder() / "logs");
    for (const char* name : {"logs\\run.log", "\\logs\\run.log"}) {
        // Without this the log of the first name could satisfy the check for the second.
        fs::remove(ProgramFolder() / "logs" / "run.log");
        WriteConfig(std::string("[Config]\nCaption=X\nLogFile=") + name + "\n[Ligth]\n");
        SetArguments({L"/LOG"});
        { HClean clean; }
        EXPECT_TRUE(LogBody("logs/run.log").empty()) << name;
    }
}

// Creating and destroying an engine writes to the log even without Execute, which is all this test
// needs. The value 0x1 shows that LogAppend is read as a number and may be hexadecimal.
TEST_F(CleanEngine, LogAppendKeepsTheEarlierRuns) {
    WriteConfig("[Config]\nCaption=X\nLogAppend=0x1\n[Ligth]\n");
    SetArguments({L"/LOG"});
    { HClean first; }
    { HClean second; }
    const std::string text = ReadText(ProgramFolder() / "clean.log");
    // Two engines with two lines each; had the second one started afresh, there would be only two
    // lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
    EXPECT_FALSE(fs::exists(ProgramSibling(".bak")));

    WriteConfig("[Config]\nCaption=X\nLogAppend=0\n[Ligth]\n");
    { HClean third; }
    // Without appending, the earlier log is kept as .bak with its text unchanged and the new log
    // starts over.
    EXPECT_EQ(ReadText(ProgramSibling(".bak")), text);
    EXPECT_EQ(LogBody().size(), 0u);
}

// UseModeShift is called once, before a run that fails. The second Execute on the same engine must
// still use [Strong], and it has to read the configuration again, because the missing section is
// written between the two runs.
TEST_F(CleanEngine, ShiftModeLastsAcrossAnInterruptedRun) {
    MakeDir("Strong");
    WriteConfig("[Config]\nCaption=X\n[Ligth]\n[Strong]\nFolders=Heavy\n");
    SetArguments({L"/LOG"});
    {
        HClean clean;
        clean.UseModeShift();
        EXPECT_THROW(clean.Execute(), EConfigProblems);
        // The failed run must leave the folder in place; otherwise the successful run below would
        // have nothing to delete.
        EXPECT_TRUE(fs::exists(C("Strong")));
        WriteConfig(
            "[Config]\nCaption=X\n[Ligth]\n[Strong]\nFolders=Heavy\n[Heavy]\n1=C:\\Strong\n");
        clean.Execute();
        EXPECT_TRUE(clean.RunComplete());
    }
    // Both runs of the one engine end up in the same log, the stopped one first.
    EXPECT_THAT(LogBody(), ElementsAre(ProgramSibling(".ini").string() +
                                           ", line 5: \"Folders=Heavy\": there is no section "
                                           "[Heavy].",
                                       "Run stopped before its first step: nothing was deleted.",
                                       "-- EraseFolders: Heavy", "Deleting Folder \"C:\\Strong\""));
    EXPECT_FALSE(fs::exists(C("Strong")));
}

TEST_F(CleanEngine, ProblemsOfEntriesStopTheRunBeforeTheEarlierEntriesGo) {
    AppendToHive("user.reg", USER_BLOCKS);
    MakeFile("first.txt");
    MakeFile("second.txt");
    const std::string hive = ReadHive("user.reg");
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nFiles=F\nRegValues=V\nComServers=C\n[V]\n"
                "1=HKEY_CURRENT_USER,Software\\VendorShared,VendorPath\n"
                "2=HKEY_CURRENT_USER,Software\\VendorShared\n[C]\n1=Vendor.Document\n"
                "[F]\nentry=C:\\first.txt\nENTRY=C:\\second.txt\n");
    SetArguments({L"/LOG"});
    const auto before = Snapshot();
    {
        HClean clean;
        try {
            clean.Execute();
            ADD_FAILURE() << "the run did not stop";
        } catch (const EConfigProblems& error) {
            // The problems come in the order of their lines and not of the steps: Files is listed
            // first in [Ligth], yet the problem of its section [F] comes second.
            ASSERT_EQ(error.Problems().size(), 2u);
            EXPECT_EQ(error.Problems()[0].line, 9u);
            EXPECT_THAT(Narrow(error.Problems()[0].what), HasSubstr("separated by commas"));
            EXPECT_EQ(error.Problems()[1].line, 14u);
            EXPECT_THAT(Narrow(error.Problems()[1].what),
                        HasSubstr("the name \"ENTRY\" is used on line 13 of [F] already"));
        }
        EXPECT_EQ(clean.ProgressCurrent(), 0);
    }
    // Two problems and the closing line that the run stopped.
    EXPECT_EQ(LogBody().size(), 3u);
    EXPECT_EQ(ReadHive("user.reg"), hive);
    EXPECT_EQ(Snapshot(), before);
}

// A mask counts as found when any file matches, even when a folder matches
// first (the folder stays: masks take files only).
TEST_F(CleanEngine, EntriesOfTheWrongKindCountAsAbsent) {
    MakeFile("Data\\file.txt");
    MakeDir("Data\\folder");
    MakeDir("Masks\\a.log");
    MakeFile("Masks\\b.log");
    // Folders is pointed at a file, and Files at a folder and at a mask. Files takes "*.txt"
    // literally, so file.txt stays even though it would match; wildcards belong to FileMasks.
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nFolders=D\nFiles=F\nFileMasks=M\n"
                "[D]\n1=C:\\Data\\file.txt\n[F]\n1=C:\\Data\\folder\n2=C:\\Data\\*.txt\n"
                "[M]\n1=C:\\Masks\\*.log\n");
    SetArguments({L"/LOG"});
    const auto before = Snapshot();
    {
        HClean clean;
        clean.Execute();
    }
    EXPECT_THAT(LogBody(),
                ElementsAre("-- EraseFolders: D", "Folder \"C:\\Data\\file.txt\" NOT FOUND.",
                            "-- EraseFiles: F", "File \"C:\\Data\\folder\" NOT FOUND.",
                            "File \"C:\\Data\\*.txt\" NOT FOUND.", "-- EraseFileMasks: M",
                            "Deleting FileMasks \"C:\\Masks\\*.log\""));
    auto after = before;
    // The one path that goes. The folder a.log matches the mask too and has to remain in the
    // snapshot.
    after.erase("home/tester/.wine/drive_c/Masks/b.log");
    EXPECT_EQ(Snapshot(), after);
}

// Unlike a problem, which stops the run, a refusal concerns one entry: the run goes on, logs the
// reason and takes the next entry. Each entry here would, if carried out, aim at a drive root, a
// root key or something that is no class.
TEST_F(CleanEngine, RootsAndDriveRootsAreRefusedAndLogged) {
    MakeFile("top.txt");
    // A folder link whose target is the drive itself: going by its name alone, C:\Loop would look
    // like an ordinary folder.
    fs::create_directory_symlink(DriveC(), C("Loop"));
    // After unescaping, the value reads ..\.. and not an identifier in braces, so it must not be
    // used to build the key of a class.
    AppendToHive("system.reg", "\n[Software\\\\Classes\\\\Odd.Server\\\\CLSID] 1700000000\n"
                               "@=\"..\\\\..\"\n\n");
    // NOTHING expands to nothing, which would turn "C:%NOTHING%\" into "C:\" and the second key
    // entry into the whole of HKEY_LOCAL_MACHINE. The log therefore shows such entries unexpanded
    // and names the empty macro.
    WriteConfig("[Config]\nCaption=X\n[Macros]\nNOTHING=\n[Ligth]\nFolders=D\nFileMasks=M\n"
                "RegKeys=K\nComServers=C\n"
                "[D]\n1=C:%NOTHING%\\\n2=C:\\Loop\n[M]\n1=C:\\*.txt\n"
                "[K]\n1=HKEY_CURRENT_USER,\n2=HKEY_LOCAL_MACHINE,%NOTHING%\n"
                "[C]\n1=%NOTHING%\n2=Odd.Server\n");
    SetArguments({L"/LOG"});
    const auto before = Snapshot();
    {
        HClean clean;
        clean.Execute();
    }
    EXPECT_THAT(
        LogBody(),
        ElementsAre(
            "-- EraseFolders: D", "Folder \"C:%NOTHING%\\\" REFUSED: macro %NOTHING% is empty.",
            // a link to a drive's root is never entered
            "Folder \"C:\\Loop\" REFUSED: it is the root of a drive.", "-- EraseFileMasks: M",
            "FileMasks \"C:\\*.txt\" REFUSED: files in a drive root are never "
            "deleted by mask.",
            "-- EraseRegKeys: K", "RegKey \"80000001\\\" REFUSED: a root key is never deleted.",
            "RegKey \"80000002\\%NOTHING%\" REFUSED: macro %NOTHING% is empty.",
            "-- UnregisterComServers: C",
            "Unregister Server \"%NOTHING%\" REFUSED: macro %NOTHING% is empty.",
            "Unregister Server \"Odd.Server\" REFUSED: its CLSID \"..\\..\" "
            "is not one class identifier in braces."));
    EXPECT_EQ(Snapshot(), before);
}

// Entries 1 to 4 use the full root names, 5 to 8 the short ones in mixed case. A short name is
// accepted with a note that stands ahead of the first step and does not make the run incomplete.
// For values the log gives the key without its root.
TEST_F(CleanEngine, EachRootIsShownByItsHandleValue) {
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nRegKeys=K\nRegValues=V\n[K]\n"
                "1=HKEY_CLASSES_ROOT,Absent\n2=HKEY_CURRENT_USER,Absent\n"
                "3=HKEY_LOCAL_MACHINE,Absent\n4=HKEY_USERS,.Default\\Absent\n"
                "5=hklm,Absent\n6=HKCR,Absent\n7=HKCU,Absent\n8=HKU,.Default\\Absent\n"
                "[V]\n1=HKEY_USERS,.Default,Absent\n");
    SetArguments({L"/LOG"});
    {
        HClean clean;
        clean.Execute();
        EXPECT_TRUE(clean.RunComplete());
    }
    const std::string file = ProgramSibling(".ini").string();
    EXPECT_THAT(
        LogBody(),
        ElementsAre(
            "NOTE: " + file +
                ", line 11: \"5=hklm,Absent\": hklm is understood as HKEY_LOCAL_MACHINE, "
                "as Windows' own tools understand it.",
            HasSubstr("line 12: \"6=HKCR,Absent\": HKCR is understood as HKEY_CLASSES_ROOT"),
            HasSubstr("line 13: \"7=HKCU,Absent\": HKCU is understood as HKEY_CURRENT_USER"),
            HasSubstr("line 14: \"8=HKU,.Default\\Absent\": HKU is understood as HKEY_USERS"),
            "-- EraseRegKeys: K", "RegKey \"80000000\\Absent\" NOT FOUND.",
            "RegKey \"80000001\\Absent\" NOT FOUND.", "RegKey \"80000002\\Absent\" NOT FOUND.",
            "RegKey \"80000003\\.Default\\Absent\" NOT FOUND.",
            "RegKey \"80000002\\Absent\" NOT FOUND.", "RegKey \"80000000\\Absent\" NOT FOUND.",
            "RegKey \"80000001\\Absent\" NOT FOUND.",
            "RegKey \"80000003\\.Default\\Absent\" NOT FOUND.", "-- EraseRegValues: V",
            "RegValue \"Absent\" in \".Default\" NOT FOUND."));
    // Zero stands for a name that is not supported, and the lookup itself respects case.
    EXPECT_EQ(RootKeyFromName(L"HKEY_USERS"), 0x80000003u);
    EXPECT_EQ(RootKeyFromName(L"hkey_users"), 0u); // the callers convert to upper case
    EXPECT_EQ(RootKeyFromName(L"HKEY_CURRENT_CONFIG"), 0u);
}

// One engine runs five times, with the configuration rewritten four times in between. RunComplete
// has to describe the latest run alone, so neither an earlier refusal nor an earlier failure may
// linger.
TEST_F(CleanEngine, EachRunOfAnEngineIsJudgedCompleteAlone) {
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nFolders=Root\n[Root]\n1=C:\\\n");
    SetArguments({L"/LOG"});
    {
        HClean clean;
        clean.Execute();
        EXPECT_FALSE(clean.RunComplete());
        // The next run of the same engine refuses nothing; a key's name may
        // hold the log's own word.
        WriteConfig("[Config]\nCaption=X\n[Ligth]\nRegKeys=K\n[K]\n"
                    "1=HKEY_CURRENT_USER,Software\\REFUSED: no\n");
        clean.Execute();
        // The log now contains "REFUSED:" as part of a key's name, so the verdict cannot come from
        // searching the log's text.
        EXPECT_TRUE(clean.RunComplete());
        // Each run is judged alone: stopped by a problem, a failed
        // restart, then a restart that worked.
        WriteConfig("[Config]\nCaption=X\nMode=Nowhere\n[Ligth]\n");
        EXPECT_THROW(clean.Execute(), EConfigProblems);
        EXPECT_FALSE(clean.RunComplete());
        WriteConfig("[Config]\nCaption=X\n[Ligth]\nReboot=True\n");
        winepfx::SetRestartHandler([](unsigned) {
            return winepfx::RestartOutcome{false, L"Not restarted."};
        });
        // Yes answers the question about the restart, Ok the message that it failed. The
        // successful restart further down needs the first answer alone.
        answers = {DialogAnswer::Yes, DialogAnswer::Ok};
        clean.Execute();
        EXPECT_FALSE(clean.RunComplete());
        winepfx::SetRestartHandler([](unsigned) {
            return winepfx::RestartOutcome{true, L"Restarted."};
        });
        answers = {DialogAnswer::Yes};
        clean.Execute();
        EXPECT_TRUE(clean.RunComplete());
    }
    EXPECT_THAT(LogBody(),
                ::testing::Contains("RegKey \"80000001\\Software\\REFUSED: no\" NOT FOUND."));
}

// The value is written in quotes, so " true " arrives with its blanks; these are ignored, and so
// is the case. "yes" does not count as true, and an empty value asks nothing.
TEST_F(CleanEngine, RebootIsAskedOnlyForTrue) {
    struct Case {
        const char* value;
        DialogAnswer answer;
        bool asked;
        bool restarted;
    } cases[] = {
        {" true ", DialogAnswer::Yes, true, true},
        {"TRUE", DialogAnswer::No, true, false},
        {"yes", DialogAnswer::Yes, false, false},
        {"", DialogAnswer::Yes, false, false},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        // The cases that must not ask also have Yes ready, so a question asked by mistake would
        // lead to a restart and be caught twice.
        answers = {c.answer};
        // Requests add up over the cases, so each case is measured by the difference.
        const std::size_t restartsBefore = RestartRequests().size();
        WriteConfig(std::string("[Config]\nCaption=X\n[Ligth]\nReboot=\"") + c.value + "\"\n");
        {
            HClean clean;
            clean.Execute();
        }
        // ASSERT, because dialogs[0] is read next and an empty list would be undefined behaviour.
        ASSERT_EQ(dialogs.size(), c.asked ? 1u : 0u) << c.value;
        if (c.asked) {
            EXPECT_EQ(Narrow(dialogs[0].text), "You must reboot your system. Reboot now ?");
            EXPECT_EQ(dialogs[0].icon, DialogIcon::Question);
            EXPECT_EQ(dialogs[0].buttons, DialogButtons::YesNo);
            EXPECT_TRUE(dialogs[0].centredOnScreen);
        }
        ASSERT_EQ(RestartRequests().size() - restartsBefore, c.restarted ? 1u : 0u) << c.value;
        if (c.restarted) {
            EXPECT_EQ(RestartRequests().back(), 2u);
        }
    }
}

// A running Wine server keeps the registry in memory and writes the hive files back later, which
// would undo or mix up a change made to the files. The engine can still be created; it is Execute
// that throws, with the hive unchanged.
TEST_F(CleanEngine, ARunningWineServerStopsRegistryChanges) {
    AppendToHive("user.reg", USER_BLOCKS);
    const std::string hive = ReadHive("user.reg");
    WriteConfig(
        "[Config]\nCaption=X\n[Ligth]\nRegKeys=K\n[K]\n1=HKEY_CURRENT_USER,Software\\Vendor\n");
    SetServerRunning(true);
    HClean clean;
    EXPECT_THROW(clean.Execute(), ECleanError);
    EXPECT_EQ(ReadHive("user.reg"), hive);
}

// [Gone] does not exist, so Execute throws. The copy must survive that, since the same engine may
// run again, and disappear with the engine while the packed original stays.
TEST_F(CleanEngine, TemporaryCopyLivesAsLongAsTheEngine) {
    WritePackedConfig("[Config]\nCaption=Packed\n[Ligth]\nFiles=Gone\n");
    {
        HClean clean;
        EXPECT_TRUE(fs::exists(ProgramSibling(".$$$")));
        EXPECT_THROW(clean.Execute(), EConfigProblems);
        EXPECT_TRUE(fs::exists(ProgramSibling(".$$$")));
    }
    EXPECT_FALSE(fs::exists(ProgramSibling(".$$$")));
    EXPECT_TRUE(fs::exists(ProgramSibling(".nin")));
}

} // namespace

namespace {

// The folder path has 3 + 250 = 253 characters against a limit of 248, the mask 3 + 250 + 4 = 257
// against 252. Cutting either to size would make it name something else, so both are refused; the
// path really exists, which rules out a plain NOT FOUND.
TEST_F(CleanEngine, OverlongPathsAreRefusedNotCut) {
    const std::string longName(250, 'n');
    MakeFile(longName + "\\inside.x");
    MakeFile("Short\\inside.x");
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nFolders=D\nFileMasks=M\n[D]\n1=C:\\" + longName +
                "\n[M]\n1=C:\\" + longName + "\\*.x\n");
    SetArguments({L"/LOG"});
    const auto before = Snapshot();
    {
        HClean clean;
        clean.Execute();
    }
    EXPECT_THAT(LogBody(),
                ElementsAre("-- EraseFolders: D",
                            "Folder \"C:\\" + longName +
                                "\" REFUSED: the path is longer than 248 characters.",
                            "-- EraseFileMasks: M",
                            "FileMasks \"C:\\" + longName +
                                "\\*.x\" REFUSED: the mask is longer than 252 characters."));
    EXPECT_EQ(Snapshot(), before);
}

} // namespace

namespace {

// The intended restart is reported on standard output instead of being asked about.
TEST_F(CleanEngine, PreviewNeverAsksForARestart) {
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nReboot=True\n");
    SetArguments({L"/PREVIEW"});
    // With Yes at hand, a question asked by mistake would go on to a restart request, and both
    // checks at the end would fail.
    answers = {DialogAnswer::Yes};
    ::testing::internal::CaptureStdout();
    {
        HClean clean;
        clean.Execute();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Reboot requested: the Wine prefix would be restarted (PREVIEW: no restart)\n");
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(RestartRequests().empty());
}

} // namespace

namespace {

// Runs the example that users are told to copy. Execute throws on configuration problems, so a
// mistake in either mode of the example fails here, and the preview keeps the run from deleting
// anything.
TEST_F(CleanEngine, TheSampleConfigurationRunsInBothModes) {
    fs::copy_file(fs::path(SOURCE_DIR) / "clean" / "clean.ini.example", ProgramSibling(".ini"));
    SetArguments({L"/PREVIEW"});
    for (const bool shift : {false, true}) {
        ::testing::internal::CaptureStdout();
        {
            HClean clean;
            EXPECT_EQ(Narrow(clean.IniFile().ReadString(L"Config", L"Caption", L"")),
                      "Remove Lumen Sketch");
            if (shift)
                clean.UseModeShift();
            EXPECT_NO_THROW(clean.Execute());
        }
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_THAT(out, HasSubstr("-- EraseFolders: LumenFolders"));
        EXPECT_THAT(out, HasSubstr("-- UnregisterComServers: LumenServers"));
        // The example asks for a restart in its shifted mode alone, so the line must be present
        // with shift and absent without it.
        EXPECT_EQ(out.find("Reboot requested") != std::string::npos, shift);
    }
    EXPECT_TRUE(dialogs.empty());
}

} // namespace
