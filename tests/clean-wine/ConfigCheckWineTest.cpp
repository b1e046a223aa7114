// The whole-configuration check against a prefix that Wine made: each
// broken configuration a user plausibly writes names things that are
// really there, so a run that went ahead would delete them. Each must list
// its problems (file, line, what to write), delete nothing in the prefix,
// its hives or the home folder, and end the preview with exit status 1;
// a short root name (HKCU) is understood when the entry runs, and Wine
// agrees the key is gone.
#include "engine/Clean.h"
#include "engine/Dialogs.h"
#include "platform/ProgramInfo.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "support/Zip.h"

#include "WineTestSupport.h"
#include "scratch/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

using winetest::Quote;
using winetest::ReadText;
using winetest::WriteText;

const fs::path TEST_TEMPLATE = WINE_TEMPLATE;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

class ConfigCheckWine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(TEST_TEMPLATE / "ready"))
            << "the prefix was not made: " << TEST_TEMPLATE;
        mScratch.emplace("clean-wine-check");
        ASSERT_TRUE(mScratch->Ok()) << mScratch->Error();
        mRoot = mScratch->Path();
        fs::copy(TEST_TEMPLATE / "prefix", Prefix(),
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // The user's folders link into this test's HOME, which holds files
        // of the user's own.
        const std::string oldHome = (TEST_TEMPLATE / "home").string();
        for (const auto& entry : fs::recursive_directory_iterator(Prefix() / "drive_c" / "users")) {
            if (!entry.is_symlink())
                continue;
            const std::string target = fs::read_symlink(entry.path()).string();
            if (target.rfind(oldHome, 0) == 0) {
                fs::remove(entry.path());
                fs::create_directory_symlink(Home().string() + target.substr(oldHome.size()),
                                             entry.path());
            }
        }
        WriteText(Home() / ".bashrc", "# the user's own\n");
        WriteText(Home() / "Documents" / "letter.txt", "Dear ...");
        for (const char* name : {"HOME", "WINEPREFIX", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            mSavedEnv.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("HOME", Home().c_str(), 1);
        setenv("WINEPREFIX", Prefix().c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        fs::create_directories(ProgramFile().parent_path());
        fs::copy_file(fs::path(BIN_DIR) / "clean", ProgramFile());
        winepfx::SetProgramFilePath(winepfx::Utf8ToWide(ProgramFile().string()));
        winepfx::SetProgramArguments({L"/LOG"});
        winepfx::ForgetLoadedHives();
        SetDialogHook([this](const DialogRequest& request) {
            dialogs.push_back(winepfx::WideToUtf8(request.text));
            return request.buttons == DialogButtons::YesNo ? DialogAnswer::No : DialogAnswer::Ok;
        });
    }

    void TearDown() override {
        if (!mRoot.empty())
            Wine("wineserver -k >/dev/null 2>&1; wineserver -w");
        SetDialogHook({});
        winepfx::ForgetLoadedHives();
        winepfx::ResetProgramArguments();
        winepfx::SetProgramFilePath({});
        for (const auto& [name, value] : mSavedEnv) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        if (!mRoot.empty()) {
            std::error_code ignored;
            fs::remove_all(mRoot, ignored);
        }
    }

    fs::path Prefix() const { return mRoot / "prefix"; }
    fs::path Home() const { return mRoot / "home"; }
    fs::path ProgramFile() const { return mRoot / "bin" / "clean"; }
    fs::path Beside(const std::string& name) const { return ProgramFile().parent_path() / name; }

    // A command in the test's folder with the prefix's environment and no
    // display; standard output and error apart.
    Outcome Wine(const std::string& command) const {
        const fs::path out = mRoot / "out.txt";
        const fs::path err = mRoot / "err.txt";
        const std::string line =
            "cd " + Quote(mRoot.string()) +
            " && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME HOME=" +
            Quote(Home().string()) + " WINEPREFIX=" + Quote(Prefix().string()) +
            " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' sh -c " + Quote(command) + " >" +
            Quote(out.string()) + " 2>" + Quote(err.string());
        const int status = std::system(line.c_str());
        Outcome outcome;
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.out = ReadText(out);
        outcome.err = ReadText(err);
        return outcome;
    }

    // Every path below the prefix and the home folder (links not entered)
    // with its kind and size, and the hives whole.
    std::map<std::string, std::string> Listing() const {
        std::map<std::string, std::string> listing;
        for (const fs::path& top : {Prefix(), Home()}) {
            for (auto it = fs::recursive_directory_iterator(top);
                 it != fs::recursive_directory_iterator(); ++it) {
                const std::string key = fs::relative(it->path(), mRoot).string();
                if (it->is_symlink())
                    listing[key] = "link " + fs::read_symlink(it->path()).string();
                else if (it->is_directory())
                    listing[key] = "folder";
                else
                    listing[key] = std::to_string(it->file_size());
            }
        }
        for (const char* hive : {"system.reg", "user.reg", "userdef.reg"})
            listing[hive] = ReadText(Prefix() / hive);
        return listing;
    }

    std::vector<std::string> LogBody() const {
        const std::vector<std::string> lines = Lines(ReadText(Beside("clean.log")));
        EXPECT_GE(lines.size(), 2u);
        if (lines.size() < 2)
            return {};
        return {lines.begin() + 1, lines.end() - 1};
    }

    std::vector<std::string> dialogs;

private:
    std::optional<ScratchFolder> mScratch;
    fs::path mRoot;
    std::vector<std::pair<std::string, std::optional<std::string>>> mSavedEnv;
};

struct Expected {
    std::size_t line;
    const char* what; // a part of what the problem says
};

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
            HClean clean;
            try {
                clean.Execute();
                ADD_FAILURE() << "the run went ahead";
            } catch (const EConfigProblems& error) {
                for (const ConfigProblem& problem : error.Problems()) {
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
        const Outcome preview = Wine(Quote(ProgramFile().string()) + " /PREVIEW");
        EXPECT_EQ(preview.status, 1) << preview.err;
        std::vector<std::string> printed = Lines(preview.out);
        ASSERT_FALSE(printed.empty());
        EXPECT_EQ(printed.back(), "PREVIEW: the run would stop here; nothing would be deleted.");
        printed.pop_back();
        std::erase_if(printed, [](const std::string& line) { return line.starts_with("NOTE: "); });
        EXPECT_EQ(printed, listed);
        EXPECT_EQ(preview.err, "");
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
    EXPECT_NE(Wine("wine reg query 'HKCU\\Software\\Vendor'").status, 0);
    EXPECT_NE(Wine("wine reg query 'HKLM\\Software\\Vendor\\App'").status, 0);
    EXPECT_EQ(Wine("wine reg query 'HKLM\\Software\\Vendor\\Other'").status, 0);
    EXPECT_NE(Wine("wine reg query 'HKCU\\Software\\VendorShared' /v VendorPath").status, 0);
    EXPECT_EQ(Wine("wine reg query 'HKCU\\Software\\VendorShared' /v Other").status, 0);
    EXPECT_EQ(Wine("wine reg query 'HKCU\\Software\\VendorKeep'").status, 0);
}

} // namespace
