#include "engine/Clean.h"

#include "support/CleanMacros.h"
#include "support/CorvaneUtils.h"
#include "engine/Dialogs.h"
#include "platform/DryRun.h"
#include "support/FileUtils.h"
#include "support/LogFile.h"
#include "support/Params.h"
#include "platform/Prefix.h"
#include "support/StrParser.h"
#include "platform/Text.h"
#include "platform/WineServer.h"
#include "support/Zip.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

namespace {

const wchar_t* const kConfig = L"Config";
const wchar_t* const kDefaultMode = L"Ligth";
const wchar_t* const kDefaultModeShift = L"Strong";
const wchar_t* const kDefaultConfirmMsg = L"Are you sure you want to delete the Application ?";
const wchar_t* const kRebootQuestion = L"You must reboot your system. Reboot now ?";

// The program's path with its extension replaced (".ini", ".nin", ".$$$").
std::wstring ConfigPath(const wchar_t* aExtension) {
    std::filesystem::path path(GetProgramPath());
    path.replace_extension(aExtension);
    return path.wstring();
}

struct LocalTime {
    std::tm tm{};
    int millis = 0;
};

LocalTime Now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    LocalTime t;
    localtime_r(&seconds, &t.tm);
    t.millis = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    return t;
}

// "hh:nn:ss:zzz"
std::wstring FormatTime(const LocalTime& t) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%02d:%02d:%02d:%03d", t.tm.tm_hour, t.tm.tm_min, t.tm.tm_sec,
                  t.millis);
    return text;
}

// "dd-mm-yyyy hh:nn:ss:zzz"
std::wstring FormatDateTime(const LocalTime& t) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%02d-%02d-%04d ", t.tm.tm_mday, t.tm.tm_mon + 1, t.tm.tm_year + 1900);
    return text + FormatTime(t);
}

std::wstring Trimmed(const std::wstring& aText) {
    const auto blank = [](wchar_t c) { return c <= L' '; };
    std::size_t first = 0;
    std::size_t last = aText.size();
    while (first < last && blank(aText[first]))
        ++first;
    while (last > first && blank(aText[last - 1]))
        --last;
    return aText.substr(first, last - first);
}

} // namespace

HClean::HClean() {
    try {
        mPreview = HasSwitch(L"PREVIEW");
        winepfx::RequirePrefix();
        mIniFile = OpenIniFile();
        mMode = mIniFile->ReadString(kConfig, L"Mode", kDefaultMode);
        mModeShift = mIniFile->ReadString(kConfig, L"ModeSHIFT", kDefaultModeShift);
        mConfirmMsg = mIniFile->ReadString(kConfig, L"ConfirmMsg", kDefaultConfirmMsg);
        mAllAppData = mIniFile->ReadString(kConfig, L"AllAppData", L"False") == L"True";
        mMacros = std::make_unique<HMacros>(*mIniFile);

        if (HasSwitch(L"LOG")) {
            const std::wstring baseName = GetProgramBaseName();
            if (mIniFile->ReadString(kConfig, L"LogFile", baseName).empty())
                return;
            const bool append = mIniFile->ReadInteger(kConfig, L"LogAppend", 0) != 0;
            // The log name is appended to the program's folder and a separator,
            // so a name that starts with a backslash ("\logs\run.log") stays
            // below the folder too; Windows-style separators keep working.
            std::wstring logName = mIniFile->ReadString(kConfig, L"LogFile", baseName + L".log");
            for (wchar_t& c : logName)
                if (c == L'\\')
                    c = L'/';
            const std::wstring folder =
                std::filesystem::path(GetProgramPath()).parent_path().wstring();
            mLogFile = std::make_unique<HLogFile>(folder + L"/" + logName, append);
            std::wstring begin = L"=========== BEGIN LOG " + FormatDateTime(Now());
            if (mPreview)
                begin += L" (PREVIEW: nothing is deleted)";
            WriteLog(begin, false);
        }
    } catch (...) {
        Destroy();
        throw;
    }
}

HClean::~HClean() {
    Destroy();
}

void HClean::Destroy() noexcept {
    try {
        WriteLog(L"END LOG " + FormatTime(Now()), false);
    } catch (...) {
        // The log's own error cannot be reported from here.
    }
    mMacros.reset();
    mIniFile.reset();
    if (mLogFile) {
        try {
            mLogFile->Close();
        } catch (...) {
        }
        mLogFile.reset();
    }
    if (!mAuxIniFile.empty()) {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(mAuxIniFile), ec);
        mAuxIniFile.clear();
    }
}

std::unique_ptr<IniFile> HClean::OpenIniFile() {
    const std::wstring plain = ConfigPath(L".ini");
    auto ini = std::make_unique<::IniFile>(std::filesystem::path(plain));
    if (!ini->ReadString(kConfig, L"Caption", L"").empty())
        return ini;

    const std::wstring packed = ConfigPath(L".nin");
    try {
        if (mPreview) {
            // Nothing is written in a preview, not even the temporary copy.
            const std::vector<std::uint8_t> bytes = DecompressFileToMemory(packed);
            ini = std::make_unique<::IniFile>(::IniFile::FromText(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        } else {
            mAuxIniFile = ConfigPath(L".$$$");
            DecompressFile(packed, mAuxIniFile);
            ini = std::make_unique<::IniFile>(std::filesystem::path(mAuxIniFile));
        }
        if (ini->ReadString(kConfig, L"Caption", L"").empty())
            throw ECleanError(packed + L" not found");
    } catch (const ECleanError& error) {
        // A plain file that was there but gave no configuration is named
        // too: it is the file the user most likely meant.
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::path(plain), ec))
            throw ECleanError(error.Message() + L" (" + plain +
                              L" was read first and holds no Caption in its Config section)");
        throw;
    }
    return ini;
}

std::wstring HClean::ModeValue(const wchar_t* aKey) const {
    return mIniFile->ReadString(mMode, aKey, L"");
}

void HClean::UseModeShift() {
    mMode = mModeShift;
}

void HClean::Execute() {
    // Before the first deletion: the prefix's Wine server would write its
    // registry back when it ends, restoring every deleted key while the
    // deleted files stay gone.
    // A preview changes nothing and goes on, but says what would stop the run.
    try {
        winepfx::RefuseWhileServerRuns();
    } catch (const ECleanError& error) {
        WriteLog(error.Message());
        if (!mPreview)
            throw;
    }
    std::optional<winepfx::DryRun> dryRun;
    if (mPreview)
        dryRun.emplace();
    SetProgress(1);
    EraseFolders(SectionFolders());
    SetProgress(2);
    EraseFiles(SectionFiles());
    SetProgress(3);
    EraseFileMasks(SectionFileMasks());
    SetProgress(4);
    EraseRegKeys(SectionRegKeys());
    SetProgress(5);
    EraseRegValues(SectionRegValues());
    SetProgress(6);
    UnregisterComServers(SectionComServer());
    SetProgress(7);
    CheckReboot(SectionReboot());
}

void HClean::SetProgress(std::int32_t aStep) {
    mProgressCurrent = aStep;
    if (mOnProgress)
        mOnProgress(*this);
}

void HClean::WriteLog(const std::wstring& aText, bool aEcho) {
    if (mPreview && aEcho)
        std::cout << winepfx::WideToUtf8(aText) << std::endl;
    if (mLogFile)
        mLogFile->Write(aText);
}

std::vector<std::wstring> HClean::ReadSectionList(const std::wstring& aSection) {
    std::vector<std::wstring> entries;
    for (const auto& [name, value] : mIniFile->ReadSectionValues(aSection))
        entries.push_back(mMacros->Apply(value));
    if (entries.empty()) {
        DialogRequest box;
        box.text = L"Section \"" + aSection + L"\" is empty";
        box.icon = DialogIcon::Error;
        box.buttons = DialogButtons::Ok;
        ShowDialog(box);
        throw EAbort();
    }
    return entries;
}

void HClean::CheckReboot(const std::wstring& aReboot) {
    if (aReboot.empty() || winepfx::AsciiUpper(Trimmed(aReboot)) != L"TRUE")
        return;
    if (mPreview) {
        WriteLog(L"Reboot requested (PREVIEW: no restart)");
        return;
    }
    DialogRequest box;
    box.text = kRebootQuestion;
    box.icon = DialogIcon::Question;
    box.buttons = DialogButtons::YesNo;
    box.centredOnScreen = true;
    if (ShowDialog(box) == DialogAnswer::Yes)
        ShutdownWindows(EWX_REBOOT);
}
