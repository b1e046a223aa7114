// HClean, the engine of clean: finds and opens the configuration, reads its
// Config section, builds the macro table, opens the log when asked to, and
// runs the seven clean-up steps in their fixed order.
#pragma once

#include "engine/ConfigCheck.h"
#include "platform/CleanError.h"
#include "support/IniFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class HMacros;
class HLogFile;

// No configuration in any of the places looked at (the message names them).
class ENoConfiguration : public ECleanError {
public:
    using ECleanError::ECleanError;
};

// The configuration has problems: the run stopped before its first step.
class EConfigProblems : public ECleanError {
public:
    explicit EConfigProblems(std::vector<ConfigProblem> aProblems);
    const std::vector<ConfigProblem>& Problems() const { return mProblems; }

private:
    std::vector<ConfigProblem> mProblems;
};

class HClean {
public:
    using ProgressEvent = std::function<void(HClean&)>;

    // Finds the configuration: the file of --config, else clean.ini (or
    // clean.nin) in $XDG_CONFIG_HOME/clean, else next to the program;
    // throws when none is found, naming every place tried.
    HClean();
    virtual ~HClean();
    HClean(const HClean&) = delete;
    HClean& operator=(const HClean&) = delete;

    // Checks the whole configuration first (for the mode now in use); with
    // a problem it deletes nothing, logs the problems and throws
    // EConfigProblems.
    void Execute();
    void UseModeShift();

    // The whole configuration checked for the mode now in use; the engine
    // logs the problems of its construction's check, and Execute checks
    // again before it deletes anything.
    std::vector<ConfigProblem> CheckConfiguration() const;
    // True after an Execute in which every step ran, nothing was refused
    // and a restart asked for did not fail: the program's exit status 0.
    bool RunComplete() const { return mRunComplete; }
    // In a preview: every line it printed (problems and notes, the steps'
    // lines), for a window that shows them.
    const std::vector<std::wstring>& PreviewLines() const { return mPreviewLines; }

    // No-deletion mode (the switch "PREVIEW"): every step runs and logs as
    // usual and also echoes its lines to standard output, but nothing on disk
    // or in the registry is changed and no restart is asked for.
    bool Preview() const { return mPreview; }

    std::wstring SectionFolders() const { return ModeValue(L"Folders"); }
    std::wstring SectionFiles() const { return ModeValue(L"Files"); }
    std::wstring SectionFileMasks() const { return ModeValue(L"FileMasks"); }
    std::wstring SectionRegKeys() const { return ModeValue(L"RegKeys"); }
    std::wstring SectionRegValues() const { return ModeValue(L"RegValues"); }
    std::wstring SectionComServer() const { return ModeValue(L"ComServers"); }
    std::wstring SectionReboot() const { return ModeValue(L"Reboot"); }

    const ProgressEvent& OnProgress() const { return mOnProgress; }
    void SetOnProgress(ProgressEvent handler) { mOnProgress = std::move(handler); }
    std::int32_t ProgressCurrent() const { return mProgressCurrent; }
    static constexpr std::int32_t ProgressMin() { return 0; }
    static constexpr std::int32_t ProgressMax() { return 7; }
    const ::IniFile& IniFile() const { return *mIniFile; }
    const std::wstring& ConfirmMsg() const { return mConfirmMsg; }
    const std::wstring& Mode() const { return mMode; }
    // The configuration file in use, as the user wrote it (the ".nin" file,
    // not its temporary plain copy).
    const std::wstring& ConfigFile() const { return mConfigFile; }

private:
    std::unique_ptr<::IniFile> OpenIniFile();
    std::unique_ptr<::IniFile> OpenPackedIniFile(const std::wstring& aPacked);
    std::wstring ModeValue(const wchar_t* key) const;
    void SetProgress(std::int32_t aStep);
    // Writes one line to the log; in a preview the steps' lines also go to
    // standard output (aEcho), the log's begin and end lines do not.
    void WriteLog(const std::wstring& aText, bool aEcho = true);
    // Logs "<subject> REFUSED: <reason>": the entry is skipped and the run
    // counts as not complete.
    void WriteRefusal(const std::wstring& aSubject, const std::wstring& aReason);
    // Refuses the entry when a macro in aText may not be expanded
    // (HMacros::Refusal); true when it did.
    bool RefuseForMacro(const std::wstring& aSubject, const std::wstring& aText);
    // Logs the problems and notes not logged yet.
    void LogProblems(const std::vector<ConfigProblem>& aProblems);
    std::vector<std::wstring> ReadSectionList(const std::wstring& aSection);
    void CheckReboot(const std::wstring& aReboot);
    void Destroy() noexcept;

    // One list step: its heading, then for every section its key text
    // names, every entry (RunList, CleanOperations.cpp).
    struct ListStep {
        const wchar_t* heading;  // "-- EraseFolders: "
        bool expandWholeEntries; // macros over the whole entry; an empty section stops the run
        bool withProfiles;       // the per-profile folders follow each section
    };
    using EntryAction =
        std::function<void(const std::wstring& aSection, const std::wstring& aEntry)>;
    void RunList(const ListStep& aStep, const std::wstring& aSections, const EntryAction& aAction);
    // A registry change: refused with a log line while the prefix's Wine
    // server runs; a change that fails after its acting line gets a line
    // that says it was not done.
    void ChangeRegistry(const std::wstring& aSubject, const std::wstring& aActing,
                        const wchar_t* aNotDone, const std::function<void()>& aChange);

    // The operations of the steps (CleanOperations.cpp).
    void EraseFolders(const std::wstring& aFolders);
    void EraseFiles(const std::wstring& aFiles);
    void EraseFileMasks(const std::wstring& aFileMasks);
    void EraseRegKeys(const std::wstring& aRegKeys);
    void EraseRegValues(const std::wstring& aRegValues);
    void UnregisterComServers(const std::wstring& aComServers);
    void EraseFolder(const std::wstring& aPath);
    void EraseFile(const std::wstring& aPath);
    void EraseFileMask(const std::wstring& aMask);
    void EraseRegKey(std::uint32_t aRoot, const std::wstring& aKey);
    void EraseRegValue(std::uint32_t aRoot, const std::wstring& aKey, const std::wstring& aName);
    void UnregisterComServer(const std::wstring& aProgId);
    std::vector<std::wstring> ProfileFolders();

    std::unique_ptr<::IniFile> mIniFile;
    std::wstring mMode;
    std::wstring mModeShift;
    std::wstring mConfirmMsg;
    bool mAllAppData = false;
    std::unique_ptr<HMacros> mMacros;
    std::unique_ptr<HLogFile> mLogFile;
    std::int32_t mProgressCurrent = 0;
    ProgressEvent mOnProgress;
    std::wstring mAuxIniFile;
    bool mPreview = false;
    std::wstring mConfigFile;
    std::wstring mConfigFolder; // the log's name is taken from here
    bool mShiftInUse = false;
    std::vector<std::wstring> mLoggedProblems;
    bool mRunComplete = false;
    bool mRefused = false;       // an entry was refused in this run
    bool mRestartFailed = false; // in this run
    std::vector<std::wstring> mPreviewLines;
};

// How to give clean a configuration, in one sentence naming the places.
std::wstring ConfigurationHelp();

// Root key handle values by name ("HKEY_CURRENT_USER" -> 0x80000001); 0 for
// any other text.
std::uint32_t RootKeyFromName(const std::wstring& aName);
