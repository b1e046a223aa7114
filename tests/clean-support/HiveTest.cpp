// Wine's hive text: parsing every value form, changes that keep every
// other line byte for byte, and the registry object over the prefix.
#include "PrefixFixture.h"

#include "platform/HiveFile.h"
#include "support/RegistryEx.h"
#include "platform/Text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using winepfx::HiveFile;

namespace {

// Every value form Wine writes, with escapes and a continued hex line.
const std::string ALL_FORMS =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\Machine\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Software\\\\Forms] 1700000000\n"
    "#time=1da0c8e3a7b2c10\n"
    "#class=\"Corvane\"\n"
    "@=\"default\"\n"
    "\"Quoted\"=\"say \\\"hi\\\" \\\\ back\"\n"
    "\"Controls\"=\"tab\\tnew\\nline\\r\\x01\\033\"\n"
    "\"Unicode\"=\"caf\\x00e9 \\x4e2d\\x6587\"\n"
    "\"Raw UTF-8\"=\"caf\xc3\xa9\"\n"
    "\"Expand\"=str(2):\"%SystemRoot%\\\\system32\"\n"
    "\"Multi\"=str(7):\"one\\0two\\0\"\n"
    "\"Dword\"=dword:0000002a\n"
    "\"Binary\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,\\\n"
    "  14,15,16,17,18,19,1a,1b,1c,1d,1e,1f,20\n"
    "\"Qword\"=hex(b):01,00,00,00,00,00,00,00\n"
    "\"SzAsHex\"=hex(1):41,00,42,00,00,00\n"
    "\"ExpandAsHex\"=hex(2):25,00,58,00,25,00,00,00\n"
    "\"None\"=hex(0):\n"
    "\"Empty\"=\"\"\n"
    "\"Name with \\\"quote\\\" and = sign\"=\"v\"\n"
    "\n"
    "[Software\\\\Forms\\\\Link] 1700000000\n"
    "#time=1da0c8e3a7b2c10\n"
    "#link\n"
    "\"SymbolicLinkValue\"=hex(6):5c,00,52,00\n"
    "\n"
    "[Software\\\\Forms\\\\Sub\\\\Deeper] 1700000000\r\n"
    "\"Crlf\"=\"line ends kept\"\r\n"
    "\n"
    "[Software\\\\Other] 1700000001\n"
    "\"Keep\"=dword:00000001\n";

// Returns the paths in the order of Keys(). The tests compare the result with ordered vectors, so
// a hive whose keys came back in another order fails just like one that lost a key.
std::vector<std::wstring> KeyPaths(const HiveFile& hive) {
    std::vector<std::wstring> paths;
    for (const auto& key : hive.Keys()) {
        paths.push_back(key.path);
    }
    return paths;
}

TEST(HiveFile, ParsesEveryValueForm) {
    const HiveFile hive = HiveFile::Parse(ALL_FORMS);
    EXPECT_EQ(KeyPaths(hive),
              (std::vector<std::wstring>{L"Software\\Forms", L"Software\\Forms\\Link",
                                         L"Software\\Forms\\Sub\\Deeper", L"Software\\Other"}));
    // The lookup spells the key "software\FORMS", so each call also checks that key names match
    // without regard to case. A value that is not found gives "<missing>", which keeps it apart
    // from the value "Empty", whose correct result is an empty string.
    const auto str = [&](const wchar_t* name) {
        const auto* value = hive.FindValue(L"software\\FORMS", name);
        return value ? HiveFile::DataAsString(value->data) : std::wstring(L"<missing>");
    };
    EXPECT_EQ(str(L""), L"default");
    EXPECT_EQ(str(L"quoted"), L"say \"hi\" \\ back");
    // The hive text holds the escapes themselves, and \033 is octal: 3 * 8 + 3 = 27, which is
    // 0x1b.
    EXPECT_EQ(str(L"Controls"), L"tab\tnew\nline\r\x01\x1b");
    EXPECT_EQ(str(L"Unicode"), L"caf\u00e9 \u4e2d\u6587");
    // The raw bytes c3 a9 are the UTF-8 form of the character that the "Unicode" value writes as
    // \x00e9, so both spellings must decode alike.
    EXPECT_EQ(str(L"Raw UTF-8"), L"caf\u00e9");
    EXPECT_EQ(str(L"Expand"), L"%SystemRoot%\\system32");
    // The bytes 41,00,42,00,00,00 are UTF-16LE for "AB" and a closing zero, and that zero must not
    // show up in the string.
    EXPECT_EQ(str(L"SzAsHex"), L"AB");
    EXPECT_EQ(str(L"ExpandAsHex"), L"%X%");
    EXPECT_EQ(str(L"Empty"), L"");
    EXPECT_EQ(str(L"Name with \"quote\" and = sign"), L"v");

    const auto* multi = hive.FindValue(L"Software\\Forms", L"Multi");
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->type, winepfx::REG_MULTI_SZ);
    EXPECT_EQ(multi->data.size(), 18u); // "one\0two\0" and the stored zero, in UTF-16
    const auto* dword = hive.FindValue(L"Software\\Forms", L"Dword");
    ASSERT_NE(dword, nullptr);
    EXPECT_EQ(dword->type, winepfx::REG_DWORD);
    // The text 0000002a is one number written high digit first, while the data holds its four
    // bytes low byte first.
    EXPECT_EQ(dword->data, (std::vector<std::uint8_t>{0x2a, 0, 0, 0}));
    const auto* binary = hive.FindValue(L"Software\\Forms", L"Binary");
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(binary->type, winepfx::REG_BINARY);
    ASSERT_EQ(binary->data.size(), 33u);
    EXPECT_EQ(binary->data[32], 0x20);
    // A value counts every line of text it occupies, continuation included. Deleting it has to
    // take out that many lines.
    EXPECT_EQ(binary->lineCount, 2u);
    EXPECT_EQ(hive.FindValue(L"Software\\Forms", L"Qword")->type, winepfx::REG_QWORD);
    // A hex form with no bytes after the colon is valid and gives empty data, unlike "dword:"
    // without digits, which the parser refuses.
    EXPECT_EQ(hive.FindValue(L"Software\\Forms", L"None")->data.size(), 0u);
    EXPECT_EQ(hive.FindValue(L"Software\\Forms\\Link", L"SymbolicLinkValue")->type, 6u);

    // The text mixes LF and CR LF line ends and several spellings of strings, so equality here
    // means that unchanged lines are written as they were read, not rebuilt from the decoded data.
    EXPECT_EQ(hive.Serialize(), ALL_FORMS);
    EXPECT_TRUE(hive.KeyExists(L"Software"));
    EXPECT_TRUE(hive.KeyExists(L"software\\forms\\SUB")); // only subkeys, no block
    // "Software\Form" is a prefix of "Software\Forms" as text but not a key, so paths have to be
    // compared by whole components.
    EXPECT_FALSE(hive.KeyExists(L"Software\\Form"));
}

TEST(HiveFile, ChangesKeepEveryOtherLineByteForByte) {
    HiveFile hive = HiveFile::Parse(ALL_FORMS);
    ASSERT_TRUE(hive.DeleteValue(L"SOFTWARE\\forms", L"binary"));
    std::string expected = ALL_FORMS;
    // Both lines of the continued value must go. If the second one stayed, it would be left as a
    // line that is neither a key, an option nor a value.
    const std::string binaryLines =
        "\"Binary\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,\\\n"
        "  14,15,16,17,18,19,1a,1b,1c,1d,1e,1f,20\n";
    expected.erase(expected.find(binaryLines), binaryLines.size());
    EXPECT_EQ(hive.Serialize(), expected);
    EXPECT_FALSE(hive.DeleteValue(L"Software\\Forms", L"Binary"));

    // This removes three blocks: Forms, Link and Sub\Deeper, the last with CR LF ends. The blank
    // lines that followed them go too, so one blank line is left before the remaining key.
    ASSERT_TRUE(hive.DeleteSubtree(L"software\\Forms"));
    const std::string text = hive.Serialize();
    EXPECT_EQ(text, "WINE REGISTRY Version 2\n"
                    ";; All keys relative to \\\\Machine\n"
                    "\n"
                    "#arch=win64\n"
                    "\n"
                    "[Software\\\\Other] 1700000001\n"
                    "\"Keep\"=dword:00000001\n");
    // The written text loads again with exactly the remaining keys.
    EXPECT_EQ(KeyPaths(HiveFile::Parse(text)), std::vector<std::wstring>{L"Software\\Other"});
    EXPECT_FALSE(hive.DeleteSubtree(L"Software\\Forms"));
    // An empty path names the root of the hive. It is refused although a key is still there that
    // such a call could remove.
    EXPECT_FALSE(hive.DeleteSubtree(L""));
}

TEST(HiveFile, DeletingAKeyTakesItsWholeSubtreeOnly) {
    HiveFile hive = HiveFile::Parse(ALL_FORMS);
    // Sub has no block of its own and exists only as part of the path of Deeper. Deleting it must
    // still succeed and take Deeper along.
    ASSERT_TRUE(hive.DeleteSubtree(L"Software\\Forms\\Sub"));
    EXPECT_EQ(KeyPaths(hive),
              (std::vector<std::wstring>{L"Software\\Forms", L"Software\\Forms\\Link",
                                         L"Software\\Other"}));
    // A sibling whose name starts the same way stays.
    HiveFile siblings = HiveFile::Parse(
        "WINE REGISTRY Version 2\n\n[A\\\\B] 1\n\n[A\\\\BC] 1\n\n[A\\\\B\\\\C] 1\n");
    // The subtree is not one run of text here: [A\\BC] stands between [A\\B] and [A\\B\\C].
    // Cutting from the first match to the last would lose the sibling, and stopping at the first
    // key that does not match would leave A\B\C behind.
    ASSERT_TRUE(siblings.DeleteSubtree(L"a\\b"));
    EXPECT_EQ(KeyPaths(siblings), std::vector<std::wstring>{L"A\\BC"});
}

TEST(HiveFile, OnlyValueDataContinuesAfterABackslash) {
    // A comment, an option and a key line that end in a backslash are
    // complete lines: the key or value after each one survives.
    const std::string text = "WINE REGISTRY Version 2\n"
                             ";; a comment that ends in a backslash \\\n"
                             "[Software\\\\Kept] 1700000000\n"
                             "#class=\"odd\\\\\"\\\n"
                             "\"First\"=\"one\"\n"
                             "; another one \\\n"
                             "\"Second\"=hex:01,\\\n"
                             "  02\n"
                             "\"Third\"=dword:00000003\n";
    // If the parser joined every line that ends in a backslash with the next one, the first
    // comment would swallow the key line, the #class option would swallow "First" and the second
    // comment would swallow "Second".
    HiveFile hive = HiveFile::Parse(text);
    EXPECT_EQ(KeyPaths(hive), std::vector<std::wstring>{L"Software\\Kept"});
    ASSERT_NE(hive.FindValue(L"Software\\Kept", L"First"), nullptr);
    ASSERT_NE(hive.FindValue(L"Software\\Kept", L"Third"), nullptr);
    const auto* second = hive.FindValue(L"Software\\Kept", L"Second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->data, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(second->lineCount, 2u);
    // Deleting a value after such a comment leaves the comment and the rest.
    ASSERT_TRUE(hive.DeleteValue(L"Software\\Kept", L"Second"));
    EXPECT_NE(hive.FindValue(L"Software\\Kept", L"Third"), nullptr);
    // The comment now stands directly before "Third", which shows that exactly the two lines of
    // "Second" were cut and that the comment's own backslash did not tie it to the value.
    EXPECT_NE(hive.Serialize().find("; another one \\\n\"Third\""), std::string::npos);
}

TEST(HiveFile, RefusesTextWineWouldNotLoad) {
    // Each text has one fault, such as a wrong header, a value before the first key, an open
    // bracket or quote, a bad digit, or a continuation with nothing after it. In the entry with
    // eight backslashes the hive text has four, which unescape to two, so the path has an empty
    // component.
    const std::vector<std::string> bad = {
        "",
        "WINE REGISTRY Version 1\n",
        "REGEDIT4\n[a]\n",
        "WINE REGISTRY Version 2\n\"outside\"=\"key\"\n",
        "WINE REGISTRY Version 2\n[unterminated\n",
        "WINE REGISTRY Version 2\n[a] 1\n\"v\"=\"open\n",
        "WINE REGISTRY Version 2\n[a] 1\n\"v\"=dword:\n",
        "WINE REGISTRY Version 2\n[a] 1\n\"v\"=hex:0g\n",
        "WINE REGISTRY Version 2\n[a] 1\n\"v\"=hex:01,\\\n",
        "WINE REGISTRY Version 2\n[a] 1\n\"v\"=wrong:1\n",
        "WINE REGISTRY Version 2\n[a] 1\n\"v\" \"missing equals\"\n",
        "WINE REGISTRY Version 2\n[a\\\\\\\\b] 1\n",
        "WINE REGISTRY Version 2\n[a] 1\ngarbage\n",
    };
    for (const auto& text : bad) {
        EXPECT_THROW(HiveFile::Parse(text), winepfx::HiveFormatError) << text;
    }
    try {
        HiveFile::Parse("WINE REGISTRY Version 2\n\n[a] 1\n\"v\"=hex:zz\n");
        FAIL();
    } catch (const winepfx::HiveFormatError& error) {
        EXPECT_EQ(error.Line(), 4u);
    }
}

// Adds nothing to PrefixFixture and only gives these tests their own suite name. GoogleTest builds
// a new fixture object for each test.
class RegistryTest : public PrefixFixture {};

TEST_F(RegistryTest, ReadsStringsFromTheFourRoots) {
    EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                            L"ProgramFilesDir", L"-"),
              L"C:\\Program Files");
    // Classes are read from Software\Classes in system.reg, where the removal test below finds the
    // same keys.
    EXPECT_EQ(ReadRegString(HKEY_CLASSES_ROOT, L"corvane.widget\\CLSID", L"", L"-"),
              L"{11111111-2222-3333-4444-555555555555}");
    // The variable comes back as written: reading a string does not expand %USERPROFILE%.
    EXPECT_EQ(
        ReadRegString(HKEY_CURRENT_USER, L"Software\\Corvane\\Sequin\\Settings", L"Path", L"-"),
        L"%USERPROFILE%\\Corvane");
    EXPECT_EQ(ReadRegString(HKEY_USERS, L".DEFAULT\\Software\\Corvane\\Defaults", L"Mode", L"-"),
              L"Ligth");
    EXPECT_EQ(ReadRegString(HKEY_USERS, L"S-1-5-21-1\\Software\\Corvane\\Defaults", L"Mode", L"-"),
              L"-");
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, L"Software\\Missing", L"x", L"default"), L"default");
    EXPECT_EQ(
        ReadRegString(HKEY_CURRENT_USER, L"Software\\Corvane\\Sequin\\Settings", L"Missing", L"d"),
        L"d");
    // A root of zero is treated like a missing key and gives the default instead of an error.
    EXPECT_EQ(ReadRegString(0, L"Software", L"x", L"zero root"), L"zero root");
    // A missing key or value gives the default, but a value that exists with data that is not a
    // string throws. Otherwise a caller could not tell a wrong type from an absent value.
    try {
        ReadRegString(HKEY_CURRENT_USER, L"Software\\Corvane\\Sequin\\Settings", L"Window", L"");
        FAIL() << "binary data read as a string";
    } catch (const ECleanError& error) {
        EXPECT_EQ(error.Message(), L"Invalid data type for 'Window'");
    }
    EXPECT_THROW(ReadRegString(HKEY_LOCAL_MACHINE, L"Software\\Corvane\\Sequin", L"Version", L""),
                 ECleanError);
    // Nothing was created by the reads.
    EXPECT_EQ(ReadHive("user.reg"), UserReg());
    EXPECT_EQ(ReadHive("system.reg"), SystemReg());
}

TEST_F(RegistryTest, RemovesKeysWithTheirSubtree) {
    HRegistry registry;
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    EXPECT_TRUE(registry.KeyExists(L"CLSID\\{11111111-2222-3333-4444-555555555555}"));
    // The registry object above was already used to look this key up. The free function changes
    // the hive on its own, and the object must see the new state instead of an older copy.
    RemoveRegKey(HKEY_CLASSES_ROOT, L"clsid\\{11111111-2222-3333-4444-555555555555}");
    EXPECT_FALSE(
        registry.KeyExists(L"CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32"));
    EXPECT_TRUE(registry.KeyExists(L"Corvane.Widget\\CLSID"));

    const std::string after = ReadHive("system.reg");
    const HiveFile parsed = HiveFile::Parse(after);
    // Two blocks disappear: the class key itself and its InprocServer32 subkey.
    EXPECT_EQ(parsed.Keys().size(), HiveFile::Parse(SystemReg()).Keys().size() - 2);
    // Every remaining line is the line it was.
    std::string expected = SystemReg();
    // The expected text is made by cutting one range, from the first CLSID block up to the
    // Corvane.Widget block. This works as long as the fixture keeps the removed blocks together
    // directly before that key, so a key added between them would need a change here.
    const auto from = expected.find("[Software\\\\Classes\\\\CLSID");
    const auto to = expected.find("[Software\\\\Classes\\\\Corvane.Widget]");
    expected.erase(from, to - from);
    EXPECT_EQ(after, expected);

    // A key with only subkeys (no block of its own) goes with them.
    RemoveRegKey(HKEY_LOCAL_MACHINE, L"Software\\Corvane");
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(registry.KeyExists(L"Software\\Corvane\\Sequin"));
    RemoveRegKey(HKEY_LOCAL_MACHINE, L"Software\\Corvane"); // absent: nothing happens
}

TEST_F(RegistryTest, RootAndTopKeysAreNeverDeleted) {
    HRegistry registry;
    // For each root the empty path and a lone backslash both name the root itself. It exists, and
    // deleting it returns false instead of throwing.
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
        registry.SetRootKey(root);
        EXPECT_TRUE(registry.KeyExists(L""));
        EXPECT_FALSE(registry.DeleteKey(L""));
        EXPECT_FALSE(registry.DeleteKey(L"\\"));
    }
    registry.SetRootKey(HKEY_USERS);
    // .Default stands for the whole of userdef.reg, so it is protected like a root although it is
    // written as a key below HKEY_USERS.
    EXPECT_FALSE(registry.DeleteKey(L".Default"));
    EXPECT_EQ(ReadHive("system.reg"), SystemReg());
    EXPECT_EQ(ReadHive("user.reg"), UserReg());
    EXPECT_EQ(ReadHive("userdef.reg"), UserdefReg());
}

TEST_F(RegistryTest, DeletesValuesOfTheOpenKey) {
    HRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(L"software\\corvane\\sequin\\settings", false));
    EXPECT_TRUE(registry.ValueExists(L"WINDOW"));
    EXPECT_TRUE(registry.DeleteValue(L"Window"));
    EXPECT_FALSE(registry.ValueExists(L"Window"));
    EXPECT_FALSE(registry.DeleteValue(L"Window"));
    EXPECT_TRUE(registry.ValueExists(L"LastFile"));
    std::string expected = UserReg();
    const auto from = expected.find("\"Window\"");
    // The value continues over several lines. The end is found by searching for its last bytes
    // from the start of the value and then for the line end after them, and the 1 takes that line
    // end into the cut.
    const auto to = expected.find("\n", expected.find("  ff,ff,00", from)) + 1;
    expected.erase(from, to - from);
    EXPECT_EQ(ReadHive("user.reg"), expected);
    EXPECT_FALSE(registry.OpenKey(L"Software\\Not\\There", false));
    // The second argument asks for the key to be created, yet the call still fails, and the
    // comparison below shows that nothing was written.
    EXPECT_FALSE(registry.OpenKey(L"Software\\Not\\There", true)); // never created
    EXPECT_EQ(ReadHive("user.reg"), expected);

    // With read access, deletions return false and do not throw. LastFile was seen to exist above,
    // so the refusal comes from the access mode and not from a missing value.
    HRegistry reader(winepfx::RegistryAccess::Read);
    reader.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reader.OpenKeyReadOnly(L"Software\\Corvane\\Sequin\\Settings"));
    EXPECT_FALSE(reader.DeleteValue(L"LastFile"));
    EXPECT_FALSE(reader.DeleteKey(L"Software\\Corvane"));
}

TEST_F(RegistryTest, RefusesChangesWhileTheWineServerRuns) {
    SetServerRunning(true);
    try {
        RemoveRegKey(HKEY_LOCAL_MACHINE, L"Software\\Corvane");
        FAIL() << "changed a hive under a running server";
    } catch (const ECleanError& error) {
        EXPECT_NE(error.Message().find(L"Wine server is running"), std::wstring::npos);
    }
    HRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    // Opening a key for changes still works while the server runs. The refusal comes with the
    // deletion itself, so callers must expect the exception there.
    ASSERT_TRUE(registry.OpenKey(L"Software\\Corvane\\Sequin\\Settings", false));
    EXPECT_THROW(registry.DeleteValue(L"LastFile"), ECleanError);
    EXPECT_EQ(ReadHive("system.reg"), SystemReg());
    EXPECT_EQ(ReadHive("user.reg"), UserReg());
    // Reads still work.
    EXPECT_EQ(registry.ReadString(L"LastFile"), L"C:\\users\\tester\\Documents\\design.dst");
}

TEST_F(RegistryTest, LinkKeysLeadToTheirTargets) {
    // "\Registry\Machine\System\ControlSet001" in UTF-16LE.
    std::string target;
    for (const char c : std::string("\\Registry\\Machine\\System\\ControlSet001")) {
        // Every character is plain ASCII, so its UTF-16LE form is the character byte and a zero: a
        // backslash becomes "5c,00". The longest piece, with its leading comma, is 6 characters
        // plus the closing zero and fits into 8.
        char byte[8];
        std::snprintf(byte, sizeof byte, "%s%02x,00", target.empty() ? "" : ",",
                      static_cast<unsigned char>(c));
        target += byte;
    }
    const std::string hive =
        "WINE REGISTRY Version 2\n"
        "\n[System\\\\ControlSet001\\\\Services\\\\Corvane] 1\n\"Start\"=dword:00000002\n"
        "\"ImagePath\"=\"C:\\\\windows\\\\corvane.sys\"\n"
        "\n[System\\\\ControlSet001\\\\Services\\\\Other] 1\n\"Start\"=dword:00000003\n"
        "\n[System\\\\CurrentControlSet] 1\n#link\n\"SymbolicLinkValue\"=hex(6):" +
        target + "\n";
    WriteHive("system.reg", hive);
    // CurrentControlSet has no Services key of its own, so the value can be found only by
    // following the link in the middle of the path to ControlSet001.
    EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\Corvane",
                            L"ImagePath", L"-"),
              L"C:\\windows\\corvane.sys");
    // A link above the last component is followed, so the key goes from ControlSet001 while the
    // link and the neighbouring service stay. When the link is the last component, as in the next
    // removal, it is not followed.
    RemoveRegKey(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Services\\Corvane");
    const HiveFile after = HiveFile::Parse(ReadHive("system.reg"));
    EXPECT_EQ(KeyPaths(after), (std::vector<std::wstring>{L"System\\ControlSet001\\Services\\Other",
                                                          L"System\\CurrentControlSet"}));
    // The link itself goes alone; its target stays.
    RemoveRegKey(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet");
    EXPECT_EQ(KeyPaths(HiveFile::Parse(ReadHive("system.reg"))),
              std::vector<std::wstring>{L"System\\ControlSet001\\Services\\Other"});
}

TEST_F(RegistryTest, ADamagedHiveIsReportedAndLeftAlone) {
    const std::string damaged = "WINE REGISTRY Version 2\n\n[Software\\\\X] 1\n\"v\"=hex:zz\n";
    WriteHive("user.reg", damaged);
    try {
        ReadRegString(HKEY_CURRENT_USER, L"Software\\X", L"v", L"");
        FAIL();
    } catch (const ECleanError& error) {
        // The message has to give both the hive's file name and the line, which is 4 because the
        // header and the blank line count.
        EXPECT_NE(error.Message().find(L"user.reg"), std::wstring::npos);
        EXPECT_NE(error.Message().find(L"line 4"), std::wstring::npos);
    }
    // A deletion has to parse the hive first and so fails in the same way, before anything is
    // written.
    EXPECT_THROW(RemoveRegKey(HKEY_CURRENT_USER, L"Software\\X"), ECleanError);
    EXPECT_EQ(ReadHive("user.reg"), damaged);
}

TEST_F(RegistryTest, ChangedHivesAreReplacedAtomically) {
    // The mode is set explicitly so that the check does not depend on the umask. A replacement is
    // a new file and would not have this mode unless it was copied over.
    fs::permissions(Prefix() / "system.reg", fs::perms::owner_read | fs::perms::owner_write);
    RemoveRegKey(HKEY_LOCAL_MACHINE, L"Software\\Corvane\\Sequin");
    EXPECT_EQ(fs::status(Prefix() / "system.reg").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // A leftover replacement would lie next to the hive with the hive's name and a dot as its
    // start.
    for (const auto& entry : fs::directory_iterator(Prefix())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("system.reg."))
            << "temporary file left: " << entry.path();
    }
    // A missing hive is simply a registry without those keys.
    fs::remove(Prefix() / "userdef.reg");
    EXPECT_EQ(ReadRegString(HKEY_USERS, L".Default\\Software\\Corvane\\Defaults", L"Mode", L"none"),
              L"none");
    // Removing a key from a hive that is not there must do nothing, and above all must not create
    // the file.
    RemoveRegKey(HKEY_USERS, L".Default\\Software\\Corvane");
    EXPECT_FALSE(fs::exists(Prefix() / "userdef.reg"));
}

} // namespace

namespace {

TEST_F(RegistryTest, AHiveThatIsALinkIsReplacedInItsTargetAndStaysALink) {
    // user.reg -> hives/current -> hives/user.reg (a chain, relative links)
    const fs::path target = Root() / "hives" / "user.reg";
    fs::create_directories(target.parent_path());
    fs::rename(Prefix() / "user.reg", target);
    fs::create_symlink("user.reg", Root() / "hives" / "current");
    // A relative link is resolved from the folder that holds it, so this text works only while the
    // prefix lies three levels below Root().
    fs::create_symlink("../../../hives/current", Prefix() / "user.reg");
    // Drops hives that were loaded before the file was moved, so that the next read has to go
    // through the links.
    winepfx::ForgetLoadedHives();
    ASSERT_EQ(
        ReadRegString(HKEY_CURRENT_USER, L"Software\\Corvane\\Sequin\\Settings", L"Path", L""),
        L"%USERPROFILE%\\Corvane");
    RemoveRegKey(HKEY_CURRENT_USER, L"Software\\Corvane\\Sequin");

    EXPECT_TRUE(fs::is_symlink(Prefix() / "user.reg"));
    // The text of the link must be the same too. Renaming a new file over the path in the prefix
    // would replace the link and leave the real hive unchanged.
    EXPECT_EQ(fs::read_symlink(Prefix() / "user.reg"), "../../../hives/current");
    EXPECT_TRUE(fs::is_symlink(Root() / "hives" / "current"));
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(ReadText(target).find("Sequin"), std::string::npos);
    EXPECT_NE(ReadText(target).find("Shell Folders"), std::string::npos);
    // Both folders are searched, since a temporary file could be left beside the link or beside
    // the file it leads to.
    for (const fs::path& folder : {Prefix(), target.parent_path()})
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".clean-tmp-"), std::string::npos)
                << entry.path();
}

TEST_F(RegistryTest, ReplacementsLeftByAnInterruptedWriteAreRemoved) {
    // A leftover is recognised by a hive's name, ".clean-tmp-" and exactly six characters. The
    // eight characters of "toolong1" and the ".backup" suffix do not fit, so those files stay.
    WriteText(Prefix() / "user.reg.clean-tmp-a1b2c3", "half a hive");
    WriteText(Prefix() / "system.reg.clean-tmp-zzzzzz", "half a hive");
    WriteText(Prefix() / "user.reg.backup", "the user's own copy");
    WriteText(Prefix() / "user.reg.clean-tmp-toolong1", "not ours");
    winepfx::RemoveStaleHiveReplacements();
    EXPECT_FALSE(fs::exists(Prefix() / "user.reg.clean-tmp-a1b2c3"));
    EXPECT_FALSE(fs::exists(Prefix() / "system.reg.clean-tmp-zzzzzz"));
    EXPECT_TRUE(fs::exists(Prefix() / "user.reg.backup"));
    EXPECT_TRUE(fs::exists(Prefix() / "user.reg.clean-tmp-toolong1"));
    EXPECT_TRUE(fs::exists(Prefix() / "user.reg"));
}

} // namespace
