// The protected places: the folders and keys every program shares are
// never deleted as a whole, however an entry names them (case, "..", a
// trailing separator, a link on the way, a shell folder the registry puts
// elsewhere); what lies below them stays deletable. Nothing directly in the
// home folder goes, also through a prefix folder Wine linked to it.
#include "PrefixFixture.h"

#include "platform/FileOps.h"
#include "platform/ProtectedPlaces.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "support/ShellUtils.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class ProtectedPlacesTest : public PrefixFixture {
protected:
    void SetUp() override {
        PrefixFixture::SetUp();
        for (const char* folder :
             {"windows/syswow64", "Program Files (x86)", "Program Files/Vendor",
              "ProgramData/Vendor", "users/tester/Documents/Vendor", "Media/Music", "Links"}) {
            fs::create_directories(DriveC() / folder);
        }
        MakeFile("windows\\vendor.ini");
        MakeFile("windows\\system32\\kernel32.dll");
        // The registry puts a shell folder outside the profile.
        WriteHive("user.reg", UserReg() + "\"My Music\"=\"C:\\\\Media\\\\Music\"\n");
        // A link on the way to the Windows folder.
        fs::create_directory_symlink(DriveC() / "windows", C("Links\\Win"));
        // Wine links Downloads to the home folder itself when it has none.
        fs::create_directory_symlink(Home(), C("users\\tester\\Downloads"));
        // As Wine links a shell folder to the user's own folder of that kind
        // (XDG_MUSIC_DIR): the target is as protected as the link.
        fs::create_directories(Home() / "Media" / "Music" / "Album");
        fs::create_directory_symlink(Home() / "Media" / "Music", C("users\\tester\\Music"));
        fs::create_directory_symlink("/", Prefix() / "dosdevices" / "z:");
        WriteText(Home() / ".bashrc", "mine");
        WriteText(Home() / "Projects" / "design.dst", "mine");
    }
};

struct FolderCase {
    const wchar_t* path;
    const char* reason; // part of the refusal; nullptr: may be deleted
};

TEST_F(ProtectedPlacesTest, TheTablesFoldersAreRefusedWhatLiesBelowThemIsNot) {
    const auto ZMusic = [this] {
        std::wstring path = L"Z:" + (Home() / "Media" / "Music").wstring();
        for (wchar_t& c : path)
            if (c == L'/')
                c = L'\\';
        return path;
    };
    const std::wstring zMusic = ZMusic();
    const FolderCase cases[] = {
        {L"C:\\windows", "the Windows folder"},
        {L"C:\\WINDOWS\\System32", "the Windows system folder"},
        {L"C:\\windows\\syswow64\\", "32-bit programs"},
        {L"C:\\Links\\Win\\system32", "the Windows system folder"}, // through a link
        {L"C:\\Program Files", "every installed program"},
        {L"c:\\program files\\Vendor\\..", "every installed program"},
        {L"C:\\Program Files (x86)", "32-bit program"},
        {L"C:\\ProgramData", "data all programs share"},
        {L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs", "Programs menu"},
        {L"C:\\users", "every user's profile"},
        {L"C:\\users\\tester", "profile folder"},
        {L"C:\\users\\Public", "profile folder"},
        {L"C:\\users\\tester\\Documents", "shell folder"},
        {L"C:\\users\\tester\\AppData", "application data"},
        {L"C:\\users\\tester\\AppData\\Roaming", "shell folder"},
        {L"C:\\users\\tester\\AppData\\Local", "shell folder"},
        {L"C:\\users\\tester\\AppData\\Roaming\\Microsoft\\Windows\\SendTo", "shell folder"},
        {L"C:\\users\\Public\\Desktop", "shell folder"},
        {L"C:\\Media\\Music", "your shell folders (My Music)"}, // as the registry names it
        {L"C:\\users\\tester\\Downloads", "shell folder"},
        {L"C:\\users\\tester\\Downloads\\.bashrc", "directly in your home folder"},
        {L"C:\\users\\tester\\Downloads\\Projects", "directly in your home folder"},
        {zMusic.c_str(), "shell folder of a profile (Music)"},
        {L"C:\\users\\tester\\Music\\Album", nullptr},
        {L"C:\\Program Files\\Vendor", nullptr},
        {L"C:\\ProgramData\\Vendor", nullptr},
        {L"C:\\users\\tester\\Documents\\Vendor", nullptr},
        {L"C:\\windows\\vendor.ini", nullptr},
        {L"C:\\Media", nullptr},
        {L"C:\\Links\\Win", nullptr}, // the link itself: deleting it leaves the folder
        {L"C:\\users\\tester\\Downloads\\Projects\\design.dst", nullptr},
    };
    for (const FolderCase& c : cases) {
        const auto refusal = winepfx::DeletionRefusal(c.path);
        if (c.reason == nullptr) {
            EXPECT_FALSE(refusal) << winepfx::WideToUtf8(c.path) << ": "
                                  << winepfx::WideToUtf8(refusal.value_or(L""));
        } else {
            ASSERT_TRUE(refusal) << winepfx::WideToUtf8(c.path);
            EXPECT_NE(winepfx::WideToUtf8(*refusal).find(c.reason), std::string::npos)
                << winepfx::WideToUtf8(c.path) << ": " << winepfx::WideToUtf8(*refusal);
        }
    }
}

TEST_F(ProtectedPlacesTest, MasksInTheWindowsFolderOrInTheHomeFolderAreRefused) {
    const FolderCase cases[] = {
        {L"C:\\windows\\*.*", "the Windows folder"},
        {L"C:\\windows\\system32\\*.dll", "the Windows system folder"},
        {L"C:\\Links\\Win\\*.ini", "the Windows folder"},
        {L"C:\\users\\tester\\Downloads\\*.*", "directly in your home folder"},
        {L"C:\\users\\tester\\Downloads\\Projects\\*.dst", nullptr},
    };
    for (const FolderCase& c : cases) {
        const auto refusal = winepfx::MaskDeletionRefusal(c.path);
        if (c.reason == nullptr) {
            EXPECT_FALSE(refusal) << winepfx::WideToUtf8(c.path);
        } else {
            ASSERT_TRUE(refusal) << winepfx::WideToUtf8(c.path);
            EXPECT_NE(winepfx::WideToUtf8(*refusal).find(c.reason), std::string::npos)
                << winepfx::WideToUtf8(c.path) << ": " << winepfx::WideToUtf8(*refusal);
        }
    }
    // The shell's deletion refuses them as well, and deletes nothing.
    EXPECT_FALSE(DeleteByMask(nullptr, L"C:\\windows\\*.*", FILE_MASK_FLAGS));
    EXPECT_FALSE(DeleteByMask(nullptr, L"C:\\users\\tester\\Downloads\\*.*", FILE_MASK_FLAGS));
    EXPECT_FALSE(DeleteFolderTree(nullptr, L"C:\\Program Files", FOLDER_TREE_FLAGS));
    EXPECT_TRUE(fs::exists(C("windows\\vendor.ini")));
    EXPECT_EQ(ReadText(Home() / ".bashrc"), "mine");
    EXPECT_TRUE(fs::exists(C("Program Files\\Vendor")));
    EXPECT_TRUE(DeleteFolderTree(nullptr, L"C:\\Program Files\\Vendor", FOLDER_TREE_FLAGS));
    EXPECT_FALSE(fs::exists(C("Program Files\\Vendor")));
}

TEST_F(ProtectedPlacesTest, OnlyAPathThatLeadsIntoHomeThroughALinkIsNamedSo) {
    EXPECT_EQ(winepfx::LinkIntoHome(L"C:\\users\\tester\\Downloads\\Projects").value_or(""),
              (Home() / "Projects").string());
    // The test's prefix lies in its home folder: a path inside the prefix
    // is no link into the home folder, nor is the home folder named on Z:.
    EXPECT_FALSE(winepfx::LinkIntoHome(L"C:\\users\\tester\\Documents\\Vendor"));
    std::wstring projects = L"Z:" + (Home() / "Projects").wstring();
    for (wchar_t& c : projects)
        if (c == L'/')
            c = L'\\';
    EXPECT_FALSE(winepfx::LinkIntoHome(projects));
    EXPECT_FALSE(winepfx::LinkIntoHome(L"C:\\users\\tester\\Missing"));
}

struct KeyCase {
    std::uint32_t root;
    const wchar_t* key;
    const char* reason; // nullptr: may be deleted
};

TEST(ProtectedKeys, TheTablesKeysAreRefusedUnderEveryRootWhatLiesBelowIsNot) {
    using namespace winepfx;
    const KeyCase cases[] = {
        {ROOT_CURRENT_USER, L"Software", "settings of every program"},
        {ROOT_CURRENT_USER, L"\\software\\", "settings of every program"},
        {ROOT_LOCAL_MACHINE, L"SOFTWARE", "settings of every program"},
        {ROOT_CLASSES_ROOT, L"Software", "settings of every program"},
        {ROOT_LOCAL_MACHINE, L"Software\\Classes", "file type and COM"},
        {ROOT_LOCAL_MACHINE, L"Software\\\\Classes\\CLSID", "every COM class"},
        {ROOT_CURRENT_USER, L"Software\\Classes\\Interface", "every COM interface"},
        {ROOT_LOCAL_MACHINE, L"Software\\Classes\\TypeLib", "every type library"},
        {ROOT_CLASSES_ROOT, L"clsid", "every COM class"},
        {ROOT_CLASSES_ROOT, L"Interface", "every COM interface"},
        {ROOT_CLASSES_ROOT, L"TypeLib", "every type library"},
        {ROOT_CURRENT_USER, L"Software\\Microsoft", "Windows itself"},
        {ROOT_CURRENT_USER, L"Software\\Wine", "Wine's own"},
        {ROOT_LOCAL_MACHINE, L"Software\\Policies", "policies"},
        {ROOT_LOCAL_MACHINE, L"System", "configuration of the system"},
        {ROOT_USERS, L".Default", "a user's whole registry"},
        {ROOT_USERS, L"S-1-5-21-0-0-0-1000", "a user's whole registry"},
        {ROOT_USERS, L".Default\\Software", "settings of every program"},
        {ROOT_USERS, L"S-1-5-21-0-0-0-1000\\Software\\Wine", "Wine's own"},
        {ROOT_CURRENT_USER, L"Software\\Vendor", nullptr},
        {ROOT_CURRENT_USER, L"Software\\Wine\\Vendor", nullptr},
        {ROOT_LOCAL_MACHINE, L"System\\Vendor", nullptr},
        {ROOT_CLASSES_ROOT, L"CLSID\\{AAAAAAAA-0000-0000-0000-000000000001}", nullptr},
        {ROOT_CLASSES_ROOT, L"Vendor.Document", nullptr},
        {ROOT_CLASSES_ROOT, L"System", "configuration of the system"},
        {ROOT_LOCAL_MACHINE, L"CLSID", nullptr}, // HKLM\CLSID is no shared key
        {ROOT_USERS, L".Default\\Software\\Vendor", nullptr},
        {0, L"Software", nullptr}, // an unknown root finds no key at all
    };
    for (const KeyCase& c : cases) {
        const auto reason = ProtectedKeyReason(c.root, c.key);
        if (c.reason == nullptr) {
            EXPECT_FALSE(reason) << std::hex << c.root << " " << WideToUtf8(c.key);
        } else {
            ASSERT_TRUE(reason) << std::hex << c.root << " " << WideToUtf8(c.key);
            EXPECT_NE(WideToUtf8(*reason).find(c.reason), std::string::npos)
                << WideToUtf8(c.key) << ": " << WideToUtf8(*reason);
        }
    }
}

TEST_F(PrefixFixture, TheRegistryNeverDeletesAProtectedKey) {
    const std::string before = ReadHive("user.reg");
    winepfx::Registry registry;
    registry.SetRootKey(winepfx::ROOT_CURRENT_USER);
    EXPECT_FALSE(registry.DeleteKey(L"Software"));
    EXPECT_FALSE(registry.DeleteKey(L"software\\Microsoft"));
    EXPECT_EQ(ReadHive("user.reg"), before);
    EXPECT_TRUE(registry.DeleteKey(L"Software\\Corvane"));
    EXPECT_FALSE(registry.KeyExists(L"Software\\Corvane"));
    EXPECT_TRUE(registry.KeyExists(L"Software\\Microsoft"));
}

} // namespace
