// The clean-up operations of HClean: the six list operations of steps 1 to 6
// (one loop, RunList) and the entry operations behind them. Each entry
// writes one log line before it acts; an entry that may not be deleted (a
// protected place, a macro that expands to nothing) gets a "REFUSED:" line
// instead. A preview runs them inside a dry run of the platform
// (HClean::Execute): the deletions are recorded, not made, and later
// entries see them, so the preview's lines are the real run's lines (a
// preview adds where a link into the home folder leads).
#include "engine/Clean.h"

#include "support/CleanMacros.h"
#include "platform/CleanError.h"
#include "platform/FileOps.h"
#include "support/FileUtils.h"
#include "platform/Prefix.h"
#include "platform/ProtectedPlaces.h"
#include "support/RegistryEx.h"
#include "support/ShellUtils.h"
#include "support/StrParser.h"
#include "platform/Text.h"
#include "platform/WineServer.h"

#include <cwchar>

namespace {

// Pairs a root key's configured spelling with its handle. The names are stored in capitals and
// compared exactly, so text from the configuration has to be upper-cased before the lookup.
struct RootName {
    const wchar_t* name;
    std::uint32_t handle;
};

const RootName ROOT_NAMES[] = {
    {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {L"HKEY_USERS", HKEY_USERS},
    // The short forms Windows' own tools take.
    {L"HKCR", HKEY_CLASSES_ROOT},
    {L"HKCU", HKEY_CURRENT_USER},
    {L"HKLM", HKEY_LOCAL_MACHINE},
    {L"HKU", HKEY_USERS},
};

// The closing backslash is part of the value: ProfileFolders appends both its search pattern and
// each found name directly to it.
const wchar_t* const PROFILES_FOLDER = L"C:\\Documents and Settings\\";

// The shell's source list must hold the path, "\*.*" for a folder, and two
// terminating zeros.
constexpr std::size_t MAX_FOLDER_PATH = SHELL_SOURCE_LIST_SIZE - 6;
// A mask already carries its own pattern, so only the two terminating zeros are taken off, four
// characters fewer than for a folder.
constexpr std::size_t MAX_MASK_PATH = SHELL_SOURCE_LIST_SIZE - 2;

// Capital digits without a prefix: 0x80000001 becomes "80000001". A 32-bit value needs at most
// eight digits and the closing zero, so 16 places are enough.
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
    // An empty text also ends here, because the loop never runs for it.
    return true;
}

// Keys directly under HKEY_CLASSES_ROOT that hold what many programs share
// (every class, interface, type library...); an identifier naming one of
// them is no programmatic identifier, and deleting it would take all of it.
const wchar_t* const SHARED_CLASS_CONTAINERS[] = {
    L"CLSID",       L"Interface",
    L"TypeLib",     L"AppID",
    L"Record",      L"Component Categories",
    L"MIME",        L"*",
    L"Directory",   L"Folder",
    L"Drive",       L"AllFilesystemObjects",
    L"Unknown",     L"Protocols",
    L"Wow6432Node", L"SystemFileAssociations",
};

// Compares the whole name without regard to case: "clsid" matches, "CLSID2" does not, and neither
// does a path such as "CLSID\Sub". The caller therefore has to turn paths away first.
bool IsSharedClassContainer(const std::wstring& aName) {
    for (const wchar_t* container : SHARED_CLASS_CONTAINERS)
        if (winepfx::EqualNoCase(aName, container))
            return true;
    return false;
}

// One class identifier in braces: {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}.
bool IsBracedGuid(const std::wstring& aText) {
    // A dot stands for one hexadecimal digit; the braces and hyphens must appear exactly where
    // they are shown, 38 characters in all.
    static constexpr std::wstring_view MASK_SHAPE = L"{........-....-....-....-............}";
    // Equal lengths keep the shared index below within both texts, and also reject an identifier
    // followed by more text, such as "{...}\Sub".
    if (aText.size() != MASK_SHAPE.size())
        return false;
    for (std::size_t i = 0; i < aText.size(); ++i) {
        const wchar_t c = aText[i];
        if (MASK_SHAPE[i] != L'.') {
            if (c != MASK_SHAPE[i])
                return false;
        } else if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') ||
                     (c >= L'A' && c <= L'F'))) {
            return false;
        }
    }
    return true;
}

// "C:\Vendor\App\" names the folder "C:\Vendor\App"; "C:\" stays a drive
// root ("C:").
std::wstring WithoutTrailingSeparators(std::wstring aPath) {
    // Removes every closing separator, not just one: "C:\App\\/" becomes "C:\App", and a text made
    // only of separators becomes empty.
    while (!aPath.empty() && (aPath.back() == L'\\' || aPath.back() == L'/'))
        aPath.pop_back();
    return aPath;
}

// In a preview, the end of an acting line whose path leads into the home
// folder through a link: the user sees where the deletion really happens.
std::wstring HomeLinkNote(const std::wstring& aPath) {
    const auto real = winepfx::LinkIntoHome(aPath);
    if (!real)
        return {};
    if (winepfx::IsSymbolicLink(aPath))
        return L" (a link into your home folder, to " + winepfx::Utf8ToWide(*real) +
               L": only the link is removed)";
    return L" (through a link into your home folder: " + winepfx::Utf8ToWide(*real) + L")";
}

// Field i of a registry entry; too few fields end the run with an error
// that names the entry.
const std::wstring& Field(const HStrParser& aParser, std::size_t aIndex,
                          const std::wstring& aSection, const std::wstring& aEntry) {
    const auto& fields = aParser.SubStrings();
    // Indexes start at 0, so an entry with two fields fails when field 2 is asked for (2 >= 2).
    // The exception leaves RunList and reaches Execute, which logs the step as stopped and starts
    // no later one.
    if (aIndex >= fields.size())
        throw ECleanError(L"List index out of bounds (" + std::to_wstring(aIndex) + L"): entry \"" +
                          aEntry + L"\" of section \"" + aSection + L"\" has too few fields");
    return fields[aIndex];
}

} // namespace

// The comparison is exact: "hkey_users" gives 0 unless the caller upper-cases it first, as the
// registry steps do.
std::uint32_t RootKeyFromName(const std::wstring& aName) {
    for (const RootName& root : ROOT_NAMES)
        if (aName == root.name)
            return root.handle;
    return 0;
}

void HClean::RunList(const ListStep& aStep, const std::wstring& aSections,
                     const EntryAction& aAction) {
    if (aSections.empty())
        return;
    WriteLog(aStep.heading + aSections);
    const HStrParser sections(aSections);
    for (const std::wstring& section : sections.SubStrings()) {
        // The entries as written: each step expands them itself, after
        // making sure no macro in them expands to nothing.
        std::vector<std::wstring> entries;
        for (auto& [name, value] : mIniFile->ReadSectionValues(section))
            entries.push_back(std::move(value));
        if (aStep.expandWholeEntries && entries.empty())
            ReadSectionList(section); // says the section is empty and stops the run
        if (aStep.withProfiles) {
            std::vector<std::wstring> profiles = ProfileFolders();
            entries.insert(entries.end(), profiles.begin(), profiles.end());
        }
        for (const std::wstring& entry : entries)
            aAction(section, entry);
    }
}

void HClean::EraseFolders(const std::wstring& aFolders) {
    RunList({L"-- EraseFolders: ", true, mAllAppData}, aFolders,
            [this](const std::wstring&, const std::wstring& aEntry) {
                if (RefuseForMacro(L"Folder " + Quoted(aEntry), aEntry))
                    return;
                EraseFolder(mMacros->Apply(aEntry));
            });
}

std::vector<std::wstring> HClean::ProfileFolders() {
    std::vector<std::wstring> folders;
    std::uint32_t error = 0;
    for (const winepfx::FindEntry& found :
         winepfx::FindAll(std::wstring(PROFILES_FOLDER) + L"*.*", &error)) {
        // The dot entries have to be left out: ".." would lead to a folder directly below "C:\"
        // instead of one inside a profile. Whether the subfolder exists is not checked here;
        // EraseFolder does that for each path.
        if (found.isDirectory && found.name != L"." && found.name != L"..")
            folders.push_back(PROFILES_FOLDER + found.name + L"\\Corvane");
    }
    return folders;
}

void HClean::EraseFiles(const std::wstring& aFiles) {
    RunList({L"-- EraseFiles: ", true, false}, aFiles,
            [this](const std::wstring&, const std::wstring& aEntry) {
                if (RefuseForMacro(L"File " + Quoted(aEntry), aEntry))
                    return;
                EraseFile(mMacros->Apply(aEntry));
            });
}

void HClean::EraseFileMasks(const std::wstring& aFileMasks) {
    RunList({L"-- EraseFileMasks: ", true, false}, aFileMasks,
            [this](const std::wstring&, const std::wstring& aEntry) {
                if (RefuseForMacro(L"FileMasks " + Quoted(aEntry), aEntry))
                    return;
                EraseFileMask(mMacros->Apply(aEntry));
            });
}

void HClean::EraseRegKeys(const std::wstring& aRegKeys) {
    RunList({L"-- EraseRegKeys: ", false, false}, aRegKeys,
            [this](const std::wstring& aSection, const std::wstring& aValue) {
                const HStrParser fields(aValue);
                const std::wstring& written = Field(fields, 1, aSection, aValue);
                const std::uint32_t root =
                    RootKeyFromName(winepfx::AsciiUpper(Field(fields, 0, aSection, aValue)));
                if (RefuseForMacro(L"RegKey " + Quoted(Hex(root) + L"\\" + written), written))
                    return;
                EraseRegKey(root, mMacros->Apply(written));
            });
}

void HClean::EraseRegValues(const std::wstring& aRegValues) {
    RunList({L"-- EraseRegValues: ", false, false}, aRegValues,
            [this](const std::wstring& aSection, const std::wstring& aValue) {
                const HStrParser fields(aValue);
                const std::wstring& writtenName = Field(fields, 2, aSection, aValue);
                const std::wstring& writtenKey = Field(fields, 1, aSection, aValue);
                const std::uint32_t root =
                    RootKeyFromName(winepfx::AsciiUpper(Field(fields, 0, aSection, aValue)));
                const std::wstring subject =
                    L"RegValue " + Quoted(writtenName) + L" in " + Quoted(writtenKey);
                if (RefuseForMacro(subject, writtenName) || RefuseForMacro(subject, writtenKey))
                    return;
                EraseRegValue(root, mMacros->Apply(writtenKey), mMacros->Apply(writtenName));
            });
}

void HClean::UnregisterComServers(const std::wstring& aComServers) {
    RunList({L"-- UnregisterComServers: ", true, false}, aComServers,
            [this](const std::wstring&, const std::wstring& aEntry) {
                if (RefuseForMacro(L"Unregister Server " + Quoted(aEntry), aEntry))
                    return;
                UnregisterComServer(mMacros->Apply(aEntry));
            });
}

void HClean::ChangeRegistry(const std::wstring& aSubject, const std::wstring& aActing,
                            const wchar_t* aNotDone, const std::function<void()>& aChange) {
    // A preview changes nothing, so a server cannot undo it.
    if (!mPreview) {
        try {
            winepfx::RefuseWhileServerRuns();
        } catch (const ECleanError& error) {
            WriteRefusal(aSubject, error.Message());
            throw;
        }
    }
    WriteLog(aActing);
    try {
        aChange();
    } catch (const ECleanError& error) {
        WriteLog(aSubject + L" " + aNotDone + L": " + error.Message());
        throw;
    }
}

void HClean::EraseFolder(const std::wstring& aPath) {
    const std::wstring folder = WithoutTrailingSeparators(aPath);
    if (const auto refusal = winepfx::DeletionRefusal(folder)) {
        WriteRefusal(L"Folder " + Quoted(aPath), *refusal + L".");
        return;
    }
    if (!FolderExists(folder)) {
        WriteLog(L"Folder " + Quoted(aPath) + L" NOT FOUND.");
        return;
    }
    if (folder.size() > MAX_FOLDER_PATH) {
        WriteRefusal(L"Folder " + Quoted(aPath), L"the path is longer than " +
                                                     std::to_wstring(MAX_FOLDER_PATH) +
                                                     L" characters.");
        return;
    }
    WriteLog(L"Deleting Folder " + Quoted(aPath) + (mPreview ? HomeLinkNote(folder) : L""));
    DeleteFolderTree(nullptr, folder, FOLDER_TREE_FLAGS);
}

void HClean::EraseFile(const std::wstring& aPath) {
    if (const auto refusal = winepfx::DeletionRefusal(aPath)) {
        WriteRefusal(L"File " + Quoted(aPath), *refusal + L".");
        return;
    }
    if (!winepfx::FileExists(aPath)) {
        WriteLog(L"File " + Quoted(aPath) + L" NOT FOUND.");
        return;
    }
    WriteLog(L"Deleting File " + Quoted(aPath) + (mPreview ? HomeLinkNote(aPath) : L""));
    winepfx::DeleteFile(aPath);
}

void HClean::EraseFileMask(const std::wstring& aMask) {
    if (!MaskExists(aMask)) {
        WriteLog(L"FileMasks " + Quoted(aMask) + L" NOT FOUND.");
        return;
    }
    if (const auto refusal = winepfx::MaskDeletionRefusal(aMask)) {
        WriteRefusal(L"FileMasks " + Quoted(aMask), *refusal + L".");
        return;
    }
    if (aMask.size() > MAX_MASK_PATH) {
        WriteRefusal(L"FileMasks " + Quoted(aMask), L"the mask is longer than " +
                                                        std::to_wstring(MAX_MASK_PATH) +
                                                        L" characters.");
        return;
    }
    WriteLog(L"Deleting FileMasks " + Quoted(aMask) +
             (mPreview ? HomeLinkNote(winepfx::SplitLastComponent(aMask).first) : L""));
    DeleteByMask(nullptr, aMask, FILE_MASK_FLAGS);
}

void HClean::EraseRegKey(std::uint32_t aRoot, const std::wstring& aKey) {
    const std::wstring shown = Quoted(Hex(aRoot) + L"\\" + aKey);
    if (NamesRootKey(aKey)) {
        WriteRefusal(L"RegKey " + shown, L"a root key is never deleted.");
        return;
    }
    if (const auto reason = winepfx::ProtectedKeyReason(aRoot, aKey)) {
        WriteRefusal(L"RegKey " + shown, *reason + L".");
        return;
    }
    if (winepfx::IsTopKey(aRoot, aKey)) {
        WriteRefusal(L"RegKey " + shown, L"a root key is never deleted.");
        return;
    }
    HRegistry registry;
    registry.SetRootKey(aRoot);
    if (!registry.KeyExists(aKey)) {
        WriteLog(L"RegKey " + shown + L" NOT FOUND.");
        return;
    }
    ChangeRegistry(L"RegKey " + shown, L"Deleting RegKey " + shown, L"NOT DELETED",
                   [&] { registry.DeleteKey(aKey); });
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
    const std::wstring subject = L"RegValue " + Quoted(aName) + L" in " + Quoted(aKey);
    // DeleteValue receives only the name and acts on the key opened above, so the same registry
    // object has to stay open until the change has run.
    ChangeRegistry(subject, L"Deleting " + subject, L"NOT DELETED",
                   [&] { registry.DeleteValue(aName); });
}

void HClean::UnregisterComServer(const std::wstring& aProgId) {
    const std::wstring shown = L"Unregister Server " + Quoted(aProgId);
    if (NamesRootKey(aProgId)) {
        WriteRefusal(shown, L"an empty identifier names the classes root.");
        return;
    }
    if (aProgId.find_first_of(L"\\/") != std::wstring::npos) {
        WriteRefusal(shown, L"an identifier names one key directly below the classes "
                            L"root, never a path.");
        return;
    }
    if (IsSharedClassContainer(aProgId)) {
        WriteRefusal(shown, L"it names a key that all programs share, not a "
                            L"programmatic identifier.");
        return;
    }
    if (const auto reason = winepfx::ProtectedKeyReason(HKEY_CLASSES_ROOT, aProgId)) {
        WriteRefusal(shown, *reason + L".");
        return;
    }
    const std::wstring classId = ReadRegString(HKEY_CLASSES_ROOT, aProgId + L"\\CLSID", L"", L"");
    if (classId.empty())
        return;
    // The class key is deleted below CLSID by name; anything but one class
    // identifier could name CLSID itself, a key outside it, or no class.
    if (!IsBracedGuid(classId)) {
        WriteRefusal(shown,
                     L"its CLSID " + Quoted(classId) + L" is not one class identifier in braces.");
        return;
    }
    ChangeRegistry(shown, shown, L"NOT DONE", [&] {
        RemoveRegKey(HKEY_CLASSES_ROOT, aProgId);
        RemoveRegKey(HKEY_CLASSES_ROOT, L"CLSID\\" + classId);
    });
}
