// The whole-configuration check against a prefix that Wine made: each
// broken configuration a user plausibly writes names things that are
// really there, so a run that went ahead would delete them. Each must list
// its problems (file, line, what to write), delete nothing in the prefix,
// its hives or the home folder, and end the preview with exit status 1;
// a short root name (HKCU) is understood when the entry runs, and Wine
// agrees the key is gone.
#include "engine/Clean.h"
#include "platform/Text.h"
#include "support/Zip.h"

#include "WineFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

using winetest::Lines;
using winetest::Outcome;
using winetest::Streams;
using winetest::WriteText;

// Each test starts from the prefix Wine made plus files of the user's own in the home folder. A
// test takes Listing() before and after a run and compares the two maps, so one comparison covers
// both folder trees and the hives.
class ConfigCheckWine : public winetest::WineFixture {
protected:
    ConfigCheckWine() : WineFixture("clean-wine-check") {}

    void SetUp() override {
        WineFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so control comes back
        // here. Without this check the lines below would work on a prefix that was only half set
        // up.
        if (HasFatalFailure())
            return;
        // The home folder holds files of the user's own.
        WriteText(Home() / ".bashrc", "# the user's own\n");
        WriteText(Home() / "Documents" / "letter.txt", "Dear ...");
        // With no copy options, copy_file throws if the target is there already, so an old program
        // can't be tested by mistake.
        fs::copy_file(fs::path(BIN_DIR) / "clean", ProgramFile());
    }

    // Every path below the prefix and the home folder (links not entered)
    // with its kind and size, and the hives whole.
    std::map<std::string, std::string> Listing() const {
        std::map<std::string, std::string> listing;
        for (const fs::path& top : {Prefix(), Home()}) {
            // The iterator's default options don't follow folder links. That matters because Wine
            // links drive z: to the root of the file system, and entering it would walk the whole
            // machine.
            for (auto it = fs::recursive_directory_iterator(top);
                 it != fs::recursive_directory_iterator(); ++it) {
                const std::string key = fs::relative(it->path(), Root()).string();
                // The link test has to come first: is_directory() and file_size() look through a
                // link at its target, so a linked folder would be listed as a plain one and a
                // dangling link would throw.
                if (it->is_symlink())
                    listing[key] = "link " + fs::read_symlink(it->path()).string();
                else if (it->is_directory())
                    listing[key] = "folder";
                else
                    listing[key] = std::to_string(it->file_size());
            }
        }
        // The hives go in as text because a registry change can leave a file's size as it was.
        for (const auto& [hive, text] : Hives())
            listing[hive] = text;
        return listing;
    }
};

// The line is counted from 1 in the whole configuration text, the two lines of HEAD included.
struct Expected {
    std::size_t line;
    const char* what; // a part of what the problem says
};

// The problems stand in the order the check reports them, since they are compared index by index.
// packed comes last with a default, so only the compressed case has to state it.
struct BrokenConfiguration {
    const char* name;
    std::string config;
    std::vector<Expected> problems;
    bool packed = false;
};

const std::string HEAD = "[Config]\nCaption=Remove Vendor App\n"; // lines 1 and 2

TEST_F(ConfigCheckWine, ABrokenConfigurationListsItsProblemsAndDeletesNothing) {
    const BrokenConfiguration cases[] = {
        {"mode section misspelt",
         HEAD + "Mode=Light\n[Ligth]\nFolders=F\n[F]\n1=%PROGRAMFILESDIR%\\Vendor\\App\n",
         {{3, "there is no section [Light], so a run with this mode would delete nothing. Did "
              "you mean [Ligth]?"}}},
        {"shift section misspelt",
         HEAD + "ModeSHIFT=Stong\n[Ligth]\nFiles=Fi\n[Strong]\n[Fi]\n1=%WINDIR%\\vendor.ini\n",
         {{3, "there is no section [Stong]"}}},
        {"a mistyped step key beside a sound one",
         HEAD + "[Ligth]\nFolder=F\nFiles=Fi\n[F]\n1=C:\\Program Files\\Vendor\\App\n"
                "[Fi]\n1=%WINDIR%\\vendor.ini\n",
         {{4, "\"Folder\" is no key of a mode section: did you mean Folders?"}}},
        {"a step naming a missing section after a real one",
         HEAD + "[Ligth]\nFolders=F, Gone\n[F]\n1=C:\\Program Files\\Vendor\\App\n",
         {{4, "there is no section [Gone]."}}},
        {"two entries with one name",
         HEAD + "[Ligth]\nFiles=Fi\n[Fi]\n1=%WINDIR%\\vendor.ini\n1=%WINDIR%\\keep.ini\n",
         {{7, "the name \"1\" is used on line 6 of [Fi] already"}}},
        {"a misspelt root beside a sound entry",
         HEAD + "[Ligth]\nRegKeys=K\n[K]\n1=HKEY_CURRENT_USER,Software\\Vendor\n"
                "2=HKEY_LOCAL_MACHIN,Software\\Vendor\\App\n",
         {{7, "\"HKEY_LOCAL_MACHIN\" is no root key: did you mean HKEY_LOCAL_MACHINE?"}}},
        {"root and key separated by a backslash",
         HEAD + "[Ligth]\nRegValues=V\n[V]\n1=HKEY_CURRENT_USER,Software\\VendorShared,VendorPath\n"
                "2=HKEY_CURRENT_USER\\Software\\VendorShared,Other\n",
         {{7, "the root, the key and the value's name, separated by commas"}}},
        {"a macro clean does not know",
         HEAD + "[Ligth]\nFolders=F\n[F]\n1=%ProgramFiles%\\Vendor\\App\n"
                "2=%PROGRAMFILESDIR%\\Vendor\\Keep\n",
         {{6, "%ProgramFiles% is no macro clean knows, so it would stay in the path as written. "
              "Did you mean %PROGRAMFILESDIR%? The macros are %PROGRAMFILESDIR%, "
              "%COMMONFILESDIR%"}}},
        {"a comment after a value",
         HEAD + "[Ligth]\nFileMasks=M\nFiles=Fi\n[M]\n1=C:\\Temp\\*.vtmp ; the temporary files\n"
                "[Fi]\n1=%WINDIR%\\vendor.ini\n",
         {{7, "\"; the temporary files\" is no comment here: clean keeps it as part of the "
              "value"}}},
        {"every one at once, compressed",
         HEAD + "Mode=Light\n[Light]\nFolder=F\nRegKeys=K\n[F]\n1=%ProgramFiles%\\Vendor\n"
                "[K]\n1=HKCU\\Software\\Vendor\n",
         {{5, "did you mean Folders?"}, {10, "two fields, the root and the key"}},
         true},
    };
    for (const BrokenConfiguration& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one prefix, so what the case before left must go: an old clean.ini would
        // stand beside the packed clean.nin, and an old log could satisfy the log checks. Removing
        // a missing file is no error.
        fs::remove(Beside("clean.ini"));
        fs::remove(Beside("clean.nin"));
        fs::remove(Beside("clean.log"));
        fs::path file = Beside("clean.ini");
        if (c.packed) {
            WriteText(Beside("staging.ini"), c.config);
            CompressFile(Beside("staging.ini").wstring(), Beside("clean.nin").wstring());
            fs::remove(Beside("staging.ini"));
            file = Beside("clean.nin");
        } else {
            WriteText(file, c.config);
        }
        const auto before = Listing();

        // The engine: nothing runs, the problems name file and line.
        std::vector<std::string> listed;
        {
            // The inner scope destroys this HClean before the log is read and the preview starts.
            HClean clean;
            try {
                clean.Execute();
                ADD_FAILURE() << "the run went ahead";
            } catch (const EConfigProblems& error) {
                for (const ConfigProblem& problem : error.Problems()) {
                    // Notes are left out because they don't stop a run; only problems do.
                    if (problem.kind == ConfigProblem::Kind::Problem)
                        listed.push_back(winepfx::WideToUtf8(FormatProblem(problem)));
                }
            }
            EXPECT_EQ(clean.ProgressCurrent(), 0);
        }
        ASSERT_EQ(listed.size(), c.problems.size());
        for (std::size_t i = 0; i < listed.size(); ++i) {
            EXPECT_THAT(listed[i],
                        ::testing::StartsWith(file.string() + ", line " +
                                              std::to_string(c.problems[i].line) + ": \""));
            EXPECT_THAT(listed[i], HasSubstr(c.problems[i].what));
        }
        const std::vector<std::string> log = LogBody();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "Run stopped before its first step: nothing was deleted.");
        for (const std::string& problem : listed)
            EXPECT_NE(std::find(log.begin(), log.end(), problem), log.end()) << problem;
        EXPECT_TRUE(dialogs.empty());
        EXPECT_EQ(Listing(), before);

        // The program's preview: the same list, nothing more, exit 1.
        const Outcome preview = Preview(Streams::Apart);
        EXPECT_EQ(preview.status, 1) << preview.error;
        std::vector<std::string> printed = Lines(preview.output);
        ASSERT_FALSE(printed.empty());
        EXPECT_EQ(printed.back(), "PREVIEW: the run would stop here; nothing would be deleted.");
        printed.pop_back();
        // The closing line is already taken off and listed holds no notes, so what remains must
        // equal the engine's problems in text and order.
        std::erase_if(printed, [](const std::string& line) { return line.starts_with("NOTE: "); });
        EXPECT_EQ(printed, listed);
        EXPECT_EQ(preview.error, "");
        EXPECT_EQ(Listing(), before);
    }
}

TEST_F(ConfigCheckWine, ShortRootNamesAreUnderstoodWhenTheEntryRuns) {
    WriteText(Beside("clean.ini"),
              HEAD +
                  "[Ligth]\nRegKeys=K\nRegValues=V\n[K]\n1=HKCU,Software\\Vendor\n"
                  "2=hklm,Software\\Vendor\\App\n[V]\n1=HKCU,Software\\VendorShared,VendorPath\n");
    {
        HClean clean;
        clean.Execute();
        EXPECT_TRUE(clean.RunComplete());
    }
    const std::string file = Beside("clean.ini").string();
    EXPECT_THAT(
        LogBody(),
        ::testing::ElementsAre(
            "NOTE: " + file +
                ", line 7: \"1=HKCU,Software\\Vendor\": HKCU is understood as HKEY_CURRENT_USER, "
                "as Windows' own tools understand it.",
            HasSubstr("line 8: \"2=hklm,Software\\Vendor\\App\": hklm is understood as "
                      "HKEY_LOCAL_MACHINE"),
            HasSubstr("line 10: \"1=HKCU,Software\\VendorShared,VendorPath\": HKCU is understood"),
            "-- EraseRegKeys: K", "Deleting RegKey \"80000001\\Software\\Vendor\"",
            "Deleting RegKey \"80000002\\Software\\Vendor\\App\"", "-- EraseRegValues: V",
            "Deleting RegValue \"VendorPath\" in \"Software\\VendorShared\""));
    // Wine's own view of the registry.
    EXPECT_FALSE(KeyExists("HKCU\\Software\\Vendor"));
    EXPECT_FALSE(KeyExists("HKLM\\Software\\Vendor\\App"));
    // The neighbours must survive: deleting App must not take its parent key along, nor deleting
    // VendorPath the other value in the same key.
    EXPECT_TRUE(KeyExists("HKLM\\Software\\Vendor\\Other"));
    EXPECT_FALSE(ValueExists("HKCU\\Software\\VendorShared", "VendorPath"));
    EXPECT_TRUE(ValueExists("HKCU\\Software\\VendorShared", "Other"));
    EXPECT_TRUE(KeyExists("HKCU\\Software\\VendorKeep"));
}

} // namespace
