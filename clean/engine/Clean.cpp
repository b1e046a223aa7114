/*
 * Removes folders, files, registry entries and COM servers from a Wine prefix as a configuration
 * tells it. The constructor finds the configuration, reads the mode names, builds the macros and
 * opens the log. Execute checks the configuration again, makes sure no Wine server runs, and then
 * hands each step its value from the current mode's section, in a fixed order. A preview takes the
 * same path under a DryRun and echoes its lines. Refusals and a failed restart only set flags,
 * which decide at the end whether the run was complete, while an ECleanError from a step ends the
 * run.
 */
#include "engine/Clean.h"

#include "support/CleanMacros.h"
#include "support/CorvaneUtils.h"
#include "engine/Dialogs.h"
#include "platform/DryRun.h"
#include "support/FileUtils.h"
#include "support/LogFile.h"
#include "support/Params.h"
#include "platform/Prefix.h"
#include "platform/Registry.h"
#include "support/StrParser.h"
#include "platform/Text.h"
#include "platform/WholeFile.h"
#include "platform/WineServer.h"
#include "support/Zip.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace {

const wchar_t* const TEST_CONFIG = L"Config";
// Names the section that is read when the configuration sets no Mode, so changing a letter would
// make such configurations read another section.
const wchar_t* const DEFAULT_MODE = L"Ligth";
const wchar_t* const DEFAULT_MODE_SHIFT = L"Strong";
const wchar_t* const DEFAULT_CONFIRM_MSG = L"Are you sure you want to delete the Application ?";
const wchar_t* const REBOOT_QUESTION = L"You must reboot your system. Reboot now ?";
const wchar_t* const REBOOT_PREVIEW =
    L"Reboot requested: the Wine prefix would be restarted (PREVIEW: no restart)";

namespace fs = std::filesystem;

// The program's path with its extension replaced (".ini", ".nin").
std::wstring ConfigPath(const wchar_t* aExtension) {
    // An extension already there is replaced and a missing one added: /opt/clean/clean gives
    // /opt/clean/clean.ini.
    fs::path path(GetProgramPath());
    path.replace_extension(aExtension);
    return path.wstring();
}

// $XDG_CONFIG_HOME/clean, else ~/.config/clean (a relative XDG_CONFIG_HOME
// is ignored, as the base directory rules say).
fs::path UserConfigFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return fs::path(xdg) / "clean";
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back on the home folder in the account's password entry.
    if (home == nullptr || *home == '\0') {
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr)
            home = entry->pw_dir;
    }
    return fs::path(home != nullptr ? home : "/") / ".config" / "clean";
}

struct ConfigPlace {
    std::wstring file;
    bool packed = false;
};

bool EndsWithNoCase(const std::wstring& aText, const std::wstring& aEnd) {
    // The length is compared first, because the subtraction would wrap around for a text shorter
    // than the ending.
    return aText.size() >= aEnd.size() &&
           winepfx::AsciiUpper(aText.substr(aText.size() - aEnd.size())) ==
               winepfx::AsciiUpper(aEnd);
}

// Where a configuration is looked for, in order: only the file --config
// names when it is given; else the user's configuration folder, then the
// program's own folder, each the plain file before the compressed one.
std::vector<ConfigPlace> ConfigPlaces() {
    if (const auto given = ConfigOption()) {
        if (given->empty())
            throw ECleanError(L"--config needs the name of a configuration file");
        // A relative name is taken from the current folder: in /home/u, ../a/x.ini becomes
        // /home/a/x.ini. The full path also gives the log a folder to go to.
        const std::wstring file = fs::absolute(fs::path(*given)).lexically_normal().wstring();
        return {{file, EndsWithNoCase(file, L".nin")}};
    }
    const fs::path user = UserConfigFolder();
    return {{(user / "clean.ini").wstring(), false},
            {(user / "clean.nin").wstring(), true},
            {ConfigPath(L".ini"), false},
            {ConfigPath(L".nin"), true}};
}

bool FileIsThere(const std::wstring& aFile) {
    // With an error code, a place that cannot be examined counts as absent instead of throwing.
    std::error_code ec;
    return fs::exists(fs::path(aFile), ec);
}

// A configuration with a line that is no entry and no section header was
// mistyped: reading on would quietly run something else than was meant.
void RefuseMalformedLines(const ::IniFile& aIni, const std::wstring& aFile) {
    const auto& problems = aIni.Problems();
    if (problems.empty())
        return;
    // Collects all the bad lines into one message, so they can be mended in one go.
    std::wstring message = L"The configuration " + aFile + L" cannot be used:";
    for (const auto& problem : problems) {
        message += L"\nline " + std::to_wstring(problem.line) + L": \"" + problem.text + L"\" ";
        message += problem.kind == ::IniFile::ProblemKind::UnclosedHeader
                       ? L"is a section header without its closing \"]\""
                       : L"has no \"=\" (an entry is written name=value)";
    }
    throw ECleanError(message);
}

// The caption also serves as the mark of a usable configuration: OpenIniFile passes over a file
// without one.
std::wstring CaptionOf(const ::IniFile& aIni) {
    return aIni.ReadString(TEST_CONFIG, L"Caption", L"");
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
    // Taken from the same clock reading as the seconds, so the two belong together; a count of
    // 1700000000250 leaves 250.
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
    // tm_mon counts from 0 and tm_year from 1900, so month 2 and year 124 on the 5th print as
    // "05-03-2024 ". The blank at the end separates the date from the time.
    std::swprintf(text, 32, L"%02d-%02d-%04d ", t.tm.tm_mday, t.tm.tm_mon + 1, t.tm.tm_year + 1900);
    return text + FormatTime(t);
}

// Why the log cannot be written and what to write instead: the name is
// taken in the configuration's folder, never as a Windows path.
std::wstring LogFileHelp(const std::wstring& aWritten, const std::wstring& aPath,
                         const std::wstring& aError) {
    std::wstring help = L"The log file cannot be written: LogFile=" + aWritten + L" names " +
                        aPath + L" (" + aError + L").";
    // A colon in second place, as in C:\run.log, marks a Windows path and earns the extra hint.
    if (aWritten.size() >= 2 && aWritten[1] == L':')
        help += L" LogFile is a file name in the configuration's folder, not a Windows path.";
    return help +
           L" Write a plain name such as LogFile=clean.log, and keep the configuration in "
           L"a folder you can write: " +
           UserConfigFolder().wstring() + L", or one you name with --config FILE.";
}

} // namespace

// The order matters: the preview switch must be known before the configuration is opened, because
// a preview writes no plain copy, and the macros must exist before CheckConfiguration reads them.
// Since no destructor runs for an object whose constructor throws, the handler calls Destroy
// itself to close the log and remove the copy.
HClean::HClean() {
    try {
        mPreview = HasSwitch(L"PREVIEW");
        winepfx::RequirePrefix();
        mIniFile = OpenIniFile();
        mMode = mIniFile->ReadString(TEST_CONFIG, L"Mode", DEFAULT_MODE);
        mModeShift = mIniFile->ReadString(TEST_CONFIG, L"ModeSHIFT", DEFAULT_MODE_SHIFT);
        mConfirmMsg = mIniFile->ReadString(TEST_CONFIG, L"ConfirmMsg", DEFAULT_CONFIRM_MSG);
        // Compared exactly, so "true" or "1" leaves the setting off.
        mAllAppData = mIniFile->ReadString(TEST_CONFIG, L"AllAppData", L"False") == L"True";
        mMacros = std::make_unique<HMacros>(*mIniFile);

        const std::wstring baseName = GetProgramBaseName();
        // The default here only has to be non-empty, so that a configuration without a LogFile
        // entry still gets a log, named after the program with ".log" added.
        if (HasSwitch(L"LOG") && !mIniFile->ReadString(TEST_CONFIG, L"LogFile", baseName).empty()) {
            const bool append = mIniFile->ReadInteger(TEST_CONFIG, L"LogAppend", 0) != 0;
            // The log name is appended to the configuration's folder (the
            // program's folder for a configuration there) and a separator,
            // so a name that starts with a backslash ("\logs\run.log") stays
            // below the folder too; Windows-style separators keep working.
            const std::wstring written =
                mIniFile->ReadString(TEST_CONFIG, L"LogFile", baseName + L".log");
            std::wstring logName = written;
            for (wchar_t& c : logName)
                if (c == L'\\')
                    c = L'/';
            const std::wstring logPath = mConfigFolder + L"/" + logName;
            try {
                mLogFile = std::make_unique<HLogFile>(logPath, append);
            } catch (const ECleanError& error) {
                throw ECleanError(LogFileHelp(written, logPath, error.Message()));
            }
            std::wstring begin = L"=========== BEGIN LOG " + FormatDateTime(Now());
            if (mPreview)
                begin += L" (PREVIEW: nothing is deleted)";
            // The opening mark belongs to the log alone and is kept out of the preview's output.
            WriteLog(begin, false);
        }
        // Problems are only logged at this point; it is Execute that refuses to run with them.
        LogProblems(CheckConfiguration());
    } catch (...) {
        Destroy();
        throw;
    }
}

HClean::~HClean() {
    Destroy();
}

// Also called from a constructor that failed half way, so any member may still be unset. Members
// are reset as it goes, which makes a second call harmless. The closing mark has to be written
// before the log is closed.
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
    // Set only when this object wrote the plain copy, so no other file is removed.
    if (!mAuxIniFile.empty()) {
        std::error_code ec;
        std::filesystem::remove(std::filesystem::path(mAuxIniFile), ec);
        mAuxIniFile.clear();
    }
}

// Takes the first place that exists and has a caption, and notes why each earlier one was passed
// over. A file with malformed lines throws at once and does not give way to the next place.
std::unique_ptr<IniFile> HClean::OpenIniFile() {
    std::vector<std::wstring> tried;
    for (const ConfigPlace& place : ConfigPlaces()) {
        if (!FileIsThere(place.file)) {
            tried.push_back(place.file + L" not found");
            continue;
        }
        std::unique_ptr<::IniFile> ini;
        if (place.packed) {
            ini = OpenPackedIniFile(place.file);
        } else {
            ini = std::make_unique<::IniFile>(fs::path(place.file));
            RefuseMalformedLines(*ini, place.file);
        }
        if (CaptionOf(*ini).empty()) {
            tried.push_back(place.file + L" holds no Caption in its Config section");
            continue;
        }
        // For a compressed configuration this is the compressed file, not its plain copy, so
        // problems are reported against the file the user knows.
        mConfigFile = place.file;
        mConfigFolder = fs::path(place.file).parent_path().wstring();
        return ini;
    }
    std::wstring message = L"No configuration found. clean looked for:";
    for (const std::wstring& line : tried)
        message += L"\n  " + line;
    throw ENoConfiguration(message + L"\n" + ConfigurationHelp());
}

// The compressed configuration is read into memory first (a damaged file
// fails before anything is written); a run keeps its plain copy ".$$$"
// beside it while it lasts, a preview writes nothing.
std::unique_ptr<IniFile> HClean::OpenPackedIniFile(const std::wstring& aPacked) {
    const std::vector<std::uint8_t> bytes = DecompressFileToMemory(aPacked);
    // Only a view into `bytes`, which must therefore live until the copy has been written.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    auto ini = std::make_unique<::IniFile>(::IniFile::FromText(text));
    RefuseMalformedLines(*ini, aPacked);
    // A file without a caption goes back unused for OpenIniFile to pass over, so no copy is made
    // beside it.
    if (mPreview || CaptionOf(*ini).empty())
        return ini;
    fs::path aux(aPacked);
    aux.replace_extension(L".$$$");
    // A link left in its place is removed, never written through.
    std::error_code ec;
    fs::remove(aux, ec);
    if (winepfx::ReplaceFileAtomically(aux, text) != 0)
        return ini; // a folder that cannot be written: the copy in memory serves
    // Recorded before the copy is opened, so that Destroy removes it even if the opening throws.
    mAuxIniFile = aux.wstring();
    return std::make_unique<::IniFile>(aux);
}

// A key missing from the mode's section gives an empty text, which is passed on to the step as it
// is.
std::wstring HClean::ModeValue(const wchar_t* aKey) const {
    return mIniFile->ReadString(mMode, aKey, L"");
}

// Steps look up their values through mMode as they start, so this has to be called before Execute
// to hold for the whole run.
void HClean::UseModeShift() {
    mMode = mModeShift;
    mShiftInUse = true;
}

std::vector<ConfigProblem> HClean::CheckConfiguration() const {
    ConfigCheckRequest request;
    request.file = mConfigFile;
    // Read from the file again because UseModeShift overwrites mMode; the request carries both
    // mode names and says which is in use.
    request.mode = mIniFile->ReadString(TEST_CONFIG, L"Mode", DEFAULT_MODE);
    request.modeShift = mModeShift;
    request.shiftInUse = mShiftInUse;
    request.macros = mMacros->Macros();
    return ::CheckConfiguration(*mIniFile, request);
}

// Problems are told apart by their formatted text, so the check in Execute does not log again what
// the constructor has already logged.
void HClean::LogProblems(const std::vector<ConfigProblem>& aProblems) {
    for (const ConfigProblem& problem : aProblems) {
        const std::wstring line = FormatProblem(problem);
        if (std::find(mLoggedProblems.begin(), mLoggedProblems.end(), line) !=
            mLoggedProblems.end())
            continue;
        mLoggedProblems.push_back(line);
        WriteLog(line);
    }
}

namespace {

// Lists only entries of the kind Problem; the others are in the log but did not stop the run.
std::wstring ProblemsMessage(const std::vector<ConfigProblem>& aProblems) {
    std::wstring message = L"The configuration has problems, so nothing was deleted:";
    for (const ConfigProblem& problem : aProblems)
        if (problem.kind == ConfigProblem::Kind::Problem)
            message += L"\n" + FormatProblem(problem);
    return message;
}

} // namespace

// The base class is initialised before the member, so the message is built while the list is still
// whole, and only then is the list moved.
EConfigProblems::EConfigProblems(std::vector<ConfigProblem> aProblems)
    : ECleanError(ProblemsMessage(aProblems)), mProblems(std::move(aProblems)) {}

namespace {

// Ties an entry of the mode's section to the method that handles it; `name` appears only in the
// log line for a stopped run.
struct Step {
    const wchar_t* key; // in the mode section
    const wchar_t* name;
    void (HClean::*operation)(const std::wstring&);
};

} // namespace

// The flags are cleared first so that a second run inherits nothing, and mRunComplete stays false
// when anything below throws.
void HClean::Execute() {
    mRunComplete = false;
    mRefused = false;
    mRestartFailed = false;
    const wchar_t* const stoppedBeforeFirstStep =
        mPreview ? L"PREVIEW: the run would stop here; nothing would be deleted."
                 : L"Run stopped before its first step: nothing was deleted.";
    const std::vector<ConfigProblem> problems = CheckConfiguration();
    LogProblems(problems);
    if (HasProblems(problems)) {
        WriteLog(stoppedBeforeFirstStep);
        throw EConfigProblems(problems);
    }
    // Before the first deletion: the prefix's Wine server would write its
    // registry back when it ends, restoring every deleted key while the
    // deleted files stay gone. A preview stops there as well and says so.
    try {
        winepfx::RefuseWhileServerRuns();
    } catch (const ECleanError& error) {
        WriteLog(error.Message());
        WriteLog(stoppedBeforeFirstStep);
        throw;
    }
    // Declared outside the branch so that it lasts until Execute returns or throws, covering every
    // step.
    std::optional<winepfx::DryRun> dryRun;
    if (mPreview)
        dryRun.emplace();
    else
        winepfx::RemoveStaleHiveReplacements();

    // The table order is the order of the run. Reboot comes last, so a restart is offered only
    // after the deletions. In mode Strong, the first call passes the Folders value of section
    // Strong to EraseFolders.
    static const Step STEPS[] = {
        {L"Folders", L"EraseFolders", &HClean::EraseFolders},
        {L"Files", L"EraseFiles", &HClean::EraseFiles},
        {L"FileMasks", L"EraseFileMasks", &HClean::EraseFileMasks},
        {L"RegKeys", L"EraseRegKeys", &HClean::EraseRegKeys},
        {L"RegValues", L"EraseRegValues", &HClean::EraseRegValues},
        {L"ComServers", L"UnregisterComServers", &HClean::UnregisterComServers},
        {L"Reboot", L"CheckReboot", &HClean::CheckReboot},
    };
    std::int32_t number = 0;
    for (const Step& step : STEPS) {
        // Announced before the step starts, counting from 1 to 7.
        SetProgress(++number);
        try {
            (this->*step.operation)(ModeValue(step.key));
        } catch (const ECleanError&) {
            // The bare rethrow below keeps the error's own type for the caller, after the log has
            // named the step.
            WriteLog(std::wstring(L"Run stopped in ") + step.name +
                     L": the rest of its entries and the steps after it were not done.");
            throw;
        }
    }
    // Reached even when entries were refused, since a refusal does not throw; the flags are what
    // tell such a run from a complete one.
    mRunComplete = !mRefused && !mRestartFailed;
}

void HClean::SetProgress(std::int32_t aStep) {
    // Stored before the callback, which gets the whole object and can read the step from it.
    mProgressCurrent = aStep;
    if (mOnProgress)
        mOnProgress(*this);
}

// Keeps the run going but stops it from counting as complete.
void HClean::WriteRefusal(const std::wstring& aSubject, const std::wstring& aReason) {
    mRefused = true;
    WriteLog(aSubject + L" REFUSED: " + aReason);
}

// Returns true when the text was refused, and the refusal is then already logged, so the caller
// has only to leave the entry out.
bool HClean::RefuseForMacro(const std::wstring& aSubject, const std::wstring& aText) {
    const auto refusal = mMacros->Refusal(aText);
    if (refusal)
        WriteRefusal(aSubject, *refusal + L".");
    return refusal.has_value();
}

// Lines reach the screen and mPreviewLines only in a preview and only when aEcho is set; the log,
// when open, gets them regardless.
void HClean::WriteLog(const std::wstring& aText, bool aEcho) {
    if (mPreview && aEcho) {
        std::cout << winepfx::WideToUtf8(aText) << std::endl;
        mPreviewLines.push_back(aText);
    }
    if (mLogFile)
        mLogFile->Write(aText);
}

// Only the values count, each with its macros applied; the names are dropped. The list returned is
// never empty, because an empty section shows an error box and then throws EAbort.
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
    // Blanks around the word and its case do not matter: " true " asks for a restart, while "1" or
    // "yes" does not.
    if (aReboot.empty() || winepfx::AsciiUpper(winepfx::TrimBlanks(aReboot)) != L"TRUE")
        return;
    // Returns ahead of the dialog, so a preview never asks.
    if (mPreview) {
        WriteLog(REBOOT_PREVIEW);
        return;
    }
    DialogRequest box;
    box.text = REBOOT_QUESTION;
    box.icon = DialogIcon::Question;
    box.buttons = DialogButtons::YesNo;
    box.centredOnScreen = true;
    if (ShowDialog(box) != DialogAnswer::Yes)
        return;
    // "The system" is the Wine prefix: it is restarted, never the computer.
    std::wstring outcome;
    // The outcome text is logged for success and failure alike; a failure also shows it in a box
    // and keeps the run from counting as complete.
    const bool restarted = ShutdownWindows(EWX_REBOOT, &outcome);
    WriteLog(outcome);
    if (!restarted) {
        mRestartFailed = true;
        DialogRequest failure;
        failure.text = outcome;
        failure.icon = DialogIcon::Error;
        failure.buttons = DialogButtons::Ok;
        ShowDialog(failure);
    }
}

// Where the documented sample configuration lies: beside an installed
// program's share/doc, else where the package puts it.
std::wstring ExampleConfiguration() {
    // Two steps up from the program: /usr/bin/clean leads to
    // /usr/share/doc/tessaro/clean.ini.example.
    const fs::path installed = fs::path(GetProgramPath()).parent_path().parent_path() / "share" /
                               "doc" / "tessaro" / "clean.ini.example";
    std::error_code ec;
    if (fs::is_regular_file(installed, ec))
        return installed.lexically_normal().wstring();
    return L"/usr/share/doc/tessaro/clean.ini.example";
}

std::wstring ConfigurationHelp() {
    return L"Write " + (UserConfigFolder() / "clean.ini").wstring() + L" (start from a copy of " +
           ExampleConfiguration() +
           L", which shows the format), or name a configuration with --config FILE.";
}
