// The clean-up operations of HClean: the six list operations of steps 1 to 6
// and the entry operations behind them.  Each entry writes one log line
// before it acts. A preview runs them inside a dry run of the platform
// (HClean::Execute): the deletions are recorded, not made, and later
// entries see them, so the preview's lines are the real run's lines.
#include "engine/Clean.h"

#include "support/CleanMacros.h"
#include "platform/FileOps.h"
#include "support/FileUtils.h"
#include "platform/Prefix.h"
#include "support/RegistryEx.h"
#include "support/ShellUtils.h"
#include "support/StrParser.h"
#include "platform/Text.h"

#include <cwchar>

namespace {

struct RootName {
    const wchar_t* name;
    std::uint32_t handle;
};

const RootName kRootNames[] = {
    {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {L"HKEY_USERS", HKEY_USERS},
};

const wchar_t* const kProfilesFolder = L"C:\\Documents and Settings\\";

// The shell's source list must hold the path, "\*.*" for a folder, and two
// terminating zeros.
constexpr std::size_t kMaxFolderPath = SHELL_SOURCE_LIST_SIZE - 6;
constexpr std::size_t kMaxMaskPath = SHELL_SOURCE_LIST_SIZE - 2;

std::wstring Hex(std::uint32_t aValue) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%X", aValue);
    return text;
}

std::wstring Quoted(const std::wstring& aText) {
    return L"\"" + aText + L"\"";
}

// A key path that names nothing below its root ("", "\", blanks).
bool NamesRootKey(const std::wstring& aKey) {
    for (wchar_t c : aKey)
        if (c != L'\\' && c != L'/' && c > L' ')
            return false;
    return true;
}

// Keys directly under HKEY_CLASSES_ROOT that hold what many programs share
// (every class, interface, type library...); an identifier naming one of
// them is no programmatic identifier, and deleting it would take all of it.
const wchar_t* const kSharedClassContainers[] = {
    L"CLSID",       L"Interface",
    L"TypeLib",     L"AppID",
    L"Record",      L"Component Categories",
    L"MIME",        L"*",
    L"Directory",   L"Folder",
    L"Drive",       L"AllFilesystemObjects",
    L"Unknown",     L"Protocols",
    L"Wow6432Node", L"SystemFileAssociations",
};

bool IsSharedClassContainer(const std::wstring& aName) {
    for (const wchar_t* container : kSharedClassContainers)
        if (winepfx::EqualNoCase(aName, container))
            return true;
    return false;
}

// One class identifier in braces: {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}.
bool IsBracedGuid(const std::wstring& aText) {
    static constexpr std::wstring_view kShape = L"{........-....-....-....-............}";
    if (aText.size() != kShape.size())
        return false;
    for (std::size_t i = 0; i < aText.size(); ++i) {
        const wchar_t c = aText[i];
        if (kShape[i] != L'.') {
            if (c != kShape[i])
                return false;
        } else if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') ||
                     (c >= L'A' && c <= L'F'))) {
            return false;
        }
    }
    return true;
}

// The mask's folder is the root of its drive ("C:\*.txt"). A drive root
// itself is never found as a folder, so folder entries need no such test.
bool MaskFolderIsDriveRoot(const std::wstring& aMask) {
    const auto [folder, name] = winepfx::SplitLastComponent(aMask);
    const auto resolved = winepfx::ResolveWindowsPath(folder + L"\\");
    return resolved && resolved->isDriveRoot;
}

// Field i of a registry entry; too few fields end the run with an error
// that names the entry.
const std::wstring& Field(const HStrParser& aParser, std::size_t aIndex,
                          const std::wstring& aSection, const std::wstring& aEntry) {
    const auto& fields = aParser.SubStrings();
    if (aIndex >= fields.size())
        throw ECleanError(L"List index out of bounds (" + std::to_wstring(aIndex) + L"): entry \"" +
                          aEntry + L"\" of section \"" + aSection + L"\" has too few fields");
    return fields[aIndex];
}

} // namespace

std::uint32_t RootKeyFromName(const std::wstring& aName) {
    for (const RootName& root : kRootNames)
        if (aName == root.name)
            return root.handle;
    return 0;
}

void HClean::EraseFolders(const std::wstring& aFolders) {
    if (aFolders.empty())
        return;
    WriteLog(L"-- EraseFolders: " + aFolders);
    const HStrParser sections(aFolders);
    for (const std::wstring& section : sections.SubStrings()) {
        std::vector<std::wstring> entries = ReadSectionList(section);
        if (mAllAppData) {
            std::vector<std::wstring> profiles = ProfileFolders();
            entries.insert(entries.end(), profiles.begin(), profiles.end());
        }
        for (const std::wstring& entry : entries)
            EraseFolder(entry);
    }
}

std::vector<std::wstring> HClean::ProfileFolders() {
    std::vector<std::wstring> folders;
    std::uint32_t error = 0;
    for (const winepfx::FindEntry& found :
         winepfx::FindAll(std::wstring(kProfilesFolder) + L"*.*", &error)) {
        if (found.isDirectory && found.name != L"." && found.name != L"..")
            folders.push_back(kProfilesFolder + found.name + L"\\Corvane");
    }
    return folders;
}

void HClean::EraseFiles(const std::wstring& aFiles) {
    if (aFiles.empty())
        return;
    WriteLog(L"-- EraseFiles: " + aFiles);
    const HStrParser sections(aFiles);
    for (const std::wstring& section : sections.SubStrings())
        for (const std::wstring& entry : ReadSectionList(section))
            EraseFile(entry);
}

void HClean::EraseFileMasks(const std::wstring& aFileMasks) {
    if (aFileMasks.empty())
        return;
    WriteLog(L"-- EraseFileMasks: " + aFileMasks);
    const HStrParser sections(aFileMasks);
    for (const std::wstring& section : sections.SubStrings())
        for (const std::wstring& entry : ReadSectionList(section))
            EraseFileMask(entry);
}

void HClean::EraseRegKeys(const std::wstring& aRegKeys) {
    if (aRegKeys.empty())
        return;
    WriteLog(L"-- EraseRegKeys: " + aRegKeys);
    const HStrParser sections(aRegKeys);
    for (const std::wstring& section : sections.SubStrings()) {
        for (const auto& [name, value] : mIniFile->ReadSectionValues(section)) {
            const HStrParser fields(value);
            const std::wstring key = mMacros->Apply(Field(fields, 1, section, value));
            const std::uint32_t root =
                RootKeyFromName(winepfx::AsciiUpper(Field(fields, 0, section, value)));
            EraseRegKey(root, key);
        }
    }
}

void HClean::EraseRegValues(const std::wstring& aRegValues) {
    if (aRegValues.empty())
        return;
    WriteLog(L"-- EraseRegValues: " + aRegValues);
    const HStrParser sections(aRegValues);
    for (const std::wstring& section : sections.SubStrings()) {
        for (const auto& [name, value] : mIniFile->ReadSectionValues(section)) {
            const HStrParser fields(value);
            const std::wstring valueName = mMacros->Apply(Field(fields, 2, section, value));
            const std::wstring key = mMacros->Apply(Field(fields, 1, section, value));
            const std::uint32_t root =
                RootKeyFromName(winepfx::AsciiUpper(Field(fields, 0, section, value)));
            EraseRegValue(root, key, valueName);
        }
    }
}

void HClean::UnregisterComServers(const std::wstring& aComServers) {
    if (aComServers.empty())
        return;
    WriteLog(L"-- UnregisterComServers: " + aComServers);
    const HStrParser sections(aComServers);
    for (const std::wstring& section : sections.SubStrings())
        for (const std::wstring& entry : ReadSectionList(section))
            UnregisterComServer(entry);
}

void HClean::EraseFolder(const std::wstring& aPath) {
    if (!FolderExists(aPath)) {
        WriteLog(L"Folder " + Quoted(aPath) + L" NOT FOUND.");
        return;
    }
    if (aPath.size() > kMaxFolderPath) {
        WriteLog(L"Folder " + Quoted(aPath) + L" REFUSED: the path is longer than " +
                 std::to_wstring(kMaxFolderPath) + L" characters.");
        return;
    }
    WriteLog(L"Deleting Folder " + Quoted(aPath));
    DeleteFolderTree(nullptr, aPath, FOLDER_TREE_FLAGS);
}

void HClean::EraseFile(const std::wstring& aPath) {
    if (!winepfx::FileExists(aPath)) {
        WriteLog(L"File " + Quoted(aPath) + L" NOT FOUND.");
        return;
    }
    WriteLog(L"Deleting File " + Quoted(aPath));
    winepfx::DeleteFile(aPath);
}

void HClean::EraseFileMask(const std::wstring& aMask) {
    if (!MaskExists(aMask)) {
        WriteLog(L"FileMasks " + Quoted(aMask) + L" NOT FOUND.");
        return;
    }
    if (MaskFolderIsDriveRoot(aMask)) {
        WriteLog(L"FileMasks " + Quoted(aMask) +
                 L" REFUSED: files in a drive root are never deleted by mask.");
        return;
    }
    if (aMask.size() > kMaxMaskPath) {
        WriteLog(L"FileMasks " + Quoted(aMask) + L" REFUSED: the mask is longer than " +
                 std::to_wstring(kMaxMaskPath) + L" characters.");
        return;
    }
    WriteLog(L"Deleting FileMasks " + Quoted(aMask));
    DeleteByMask(nullptr, aMask, FILE_MASK_FLAGS);
}

void HClean::EraseRegKey(std::uint32_t aRoot, const std::wstring& aKey) {
    const std::wstring shown = Quoted(Hex(aRoot) + L"\\" + aKey);
    if (NamesRootKey(aKey) || winepfx::IsTopKey(aRoot, aKey)) {
        WriteLog(L"RegKey " + shown + L" REFUSED: a root key is never deleted.");
        return;
    }
    HRegistry registry;
    registry.SetRootKey(aRoot);
    if (!registry.KeyExists(aKey)) {
        WriteLog(L"RegKey " + shown + L" NOT FOUND.");
        return;
    }
    WriteLog(L"Deleting RegKey " + shown);
    registry.DeleteKey(aKey);
}

void HClean::EraseRegValue(std::uint32_t aRoot, const std::wstring& aKey,
                           const std::wstring& aName) {
    HRegistry registry;
    registry.SetRootKey(aRoot);
    if (!registry.OpenKey(aKey, false))
        return;
    if (!registry.ValueExists(aName)) {
        WriteLog(L"RegValue " + Quoted(aName) + L" in " + Quoted(aKey) + L" NOT FOUND.");
        return;
    }
    WriteLog(L"Deleting RegValue " + Quoted(aName) + L" in " + Quoted(aKey));
    registry.DeleteValue(aName);
}

void HClean::UnregisterComServer(const std::wstring& aProgId) {
    const std::wstring shown = L"Unregister Server " + Quoted(aProgId);
    if (NamesRootKey(aProgId)) {
        WriteLog(shown + L" REFUSED: an empty identifier names the classes root.");
        return;
    }
    if (aProgId.find_first_of(L"\\/") != std::wstring::npos) {
        WriteLog(shown + L" REFUSED: an identifier names one key directly below the classes "
                         L"root, never a path.");
        return;
    }
    if (IsSharedClassContainer(aProgId)) {
        WriteLog(shown + L" REFUSED: it names a key that all programs share, not a "
                         L"programmatic identifier.");
        return;
    }
    const std::wstring classId = ReadRegString(HKEY_CLASSES_ROOT, aProgId + L"\\CLSID", L"", L"");
    if (classId.empty())
        return;
    // The class key is deleted below CLSID by name; anything but one class
    // identifier could name CLSID itself, a key outside it, or no class.
    if (!IsBracedGuid(classId)) {
        WriteLog(shown + L" REFUSED: its CLSID " + Quoted(classId) +
                 L" is not one class identifier in braces.");
        return;
    }
    WriteLog(shown);
    RemoveRegKey(HKEY_CLASSES_ROOT, aProgId);
    RemoveRegKey(HKEY_CLASSES_ROOT, L"CLSID\\" + classId);
}
