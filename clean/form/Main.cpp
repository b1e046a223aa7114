/*
 * Turns the command line into one action and its exit status. CleanMain tests the possibilities in
 * a fixed order, and the first that applies ends the run: help, version or a bad option, an
 * unknown switch, a conversion between .ini and .nin, a preview, and last the form. The early
 * steps need no display, so the toolkit is started only for a preview window or the form. A
 * preview runs under a plain wxApp, the form under TCleanApp, whose OnRun supplies the exit
 * status.
 */
#include "form/Main.h"

#include "engine/Clean.h"
#include "engine/Dialogs.h"
#include "platform/CleanError.h"
#include "support/FileUtils.h"
#include "form/ListWindow.h"
#include "form/MainForm.h"
#include "form/PreviewWindow.h"
#include "form/Screenshot.h"
#include "form/Switches.h"
#include "support/Params.h"
#include "ProjectVersion.h"
#include "platform/Text.h"
#include "support/Zip.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

// Test and documentation aid: with CLEAN_SCREENSHOT=<file.png> the program
// saves the form's client area (a preview: its list window's) to that file
// once it is shown, then closes.
const char* const SCREENSHOT_VARIABLE = "CLEAN_SCREENSHOT";

// The application behind the form. The toolkit calls OnInit, then OnRun, whose result becomes the
// exit status of the process. The members carry the screenshot's outcome from the timer handler to
// OnRun.
class TCleanApp : public wxApp {
public:
    bool OnInit() override {
        wxInitAllImageHandlers();
        const char* file = std::getenv(SCREENSHOT_VARIABLE);
        // A variable that is set but empty counts as not set, so the program then runs normally.
        const bool screenshot = file && *file;
        // A screenshot run must never wait for a user: its messages go to
        // standard error instead of boxes.
        if (!screenshot) {
            InstallMessageBoxPresenter();
            InstallListPresenter();
        }
        // Created with new and not deleted here: the toolkit destroys a top-level window after it
        // is closed.
        auto* form = new TFMain();
        SetTopWindow(form);
        form->Show();
        if (screenshot) {
            mScreenshotFile = wxString::FromUTF8(file);
            // Give the window system a moment to map and paint the form.
            mScreenshotTimer.Bind(wxEVT_TIMER, [this, form](wxTimerEvent&) {
                // Pending painting is finished first, and the picture is taken before Close, while
                // the window still exists. Closing the form also ends the event loop, which lets
                // OnRun go on.
                form->Update();
                mScreenshotSaved = SaveClientArea(*form, mScreenshotFile);
                form->Close();
            });
            // The timer is a member because it fires after OnInit has returned, once the event
            // loop runs; a local one would be destroyed before that.
            mScreenshotTimer.StartOnce(500);
        }
        return true;
    }

    // The form's verdict; a screenshot run, which never cleans, succeeds
    // when its picture was written.
    int OnRun() override {
        // Runs the event loop until the form is gone. Its own result is dropped, since the status
        // comes from the picture or the form below. If the form closes before the timer fires,
        // mScreenshotSaved is still false and the run reports failure.
        wxApp::OnRun();
        if (!mScreenshotFile.empty())
            return mScreenshotSaved ? EXIT_SUCCESS : EXIT_FAILURE;
        return ClosedFormExitStatus();
    }

private:
    bool mScreenshotSaved = false;
    wxString mScreenshotFile;
    wxTimer mScreenshotTimer;
};

} // namespace

// Returns true when a conversion was done and false when neither switch was given, so that the
// caller goes on. A failure is expected as an exception, which CleanMain reports. With both
// switches, ZIP is tested first and UNZIP is ignored.
bool ConvertConfiguration() {
    const std::wstring baseName = GetProgramBaseName();
    // The file replaced may hold edits: it is kept as ".bak" first.
    const auto kept = [](const std::optional<std::wstring>& aBackup) {
        return aBackup ? " (the file it replaced is kept as " + winepfx::WideToUtf8(*aBackup) + ")"
                       : std::string();
    };
    // Passed to the conversion to be filled in, so it is read only afterwards. While it holds no
    // value, kept adds nothing to the message.
    std::optional<std::wstring> backup;
    if (HasSwitch(L"ZIP")) {
        CompressFile(baseName + L".ini", baseName + L".nin", &backup);
        std::cout << winepfx::WideToUtf8(baseName) << ".ini compressed into "
                  << winepfx::WideToUtf8(baseName) << ".nin" << kept(backup) << "\n";
        return true;
    }
    if (HasSwitch(L"UNZIP")) {
        DecompressFile(baseName + L".nin", baseName + L".ini", &backup);
        std::cout << winepfx::WideToUtf8(baseName) << ".nin decompressed into "
                  << winepfx::WideToUtf8(baseName) << ".ini" << kept(backup) << "\n";
        return true;
    }
    return false;
}

namespace {

// With a display the preview's list is shown in its own window (never the
// form and its question), and printed as without one.
int RunPreviewInWindow(int argc, char** argv) {
    // A plain wxApp, not TCleanApp, so no form is created. It must be set before wxEntryStart,
    // which uses the instance it finds.
    wxApp::SetInstance(new wxApp());
    // If the toolkit cannot start, the preview still runs, as text.
    if (!wxEntryStart(argc, argv))
        return RunPreviewWithoutWindow();
    wxInitAllImageHandlers();
    const char* screenshot = std::getenv(SCREENSHOT_VARIABLE);
    // An empty name makes the list window stay open until the user closes it.
    InstallListPresenter(screenshot != nullptr ? wxString::FromUTF8(screenshot) : wxString());
    // No main event loop is started here, because a modal window runs its own. The preview must be
    // finished before wxEntryCleanup takes the toolkit down.
    const int status = ShowPreview();
    wxEntryCleanup();
    return status;
}

} // namespace

int RunPreviewWithoutWindow() {
    return RunPreview().status;
}

// The stream is a parameter because requested help goes to standard output, while help after a
// mistake goes to standard error.
void PrintUsage(std::ostream& aOut) {
    aOut << "usage: clean [--config FILE | /CONFIG=FILE] [/PREVIEW | --preview] [/LOG | --log]\n"
            "       clean /ZIP | --zip | /UNZIP | --unzip\n"
            "       clean --help | --version\n"
            "Cleans the Wine prefix in $WINEPREFIX (else ~/.wine) as its configuration says.\n"
            "It asks first and shows its progress in a window. The configuration is the\n"
            "FILE of --config (compressed when it ends in .nin), else clean.ini or the\n"
            "compressed clean.nin in $XDG_CONFIG_HOME/clean (default ~/.config/clean), else\n"
            "clean.ini or clean.nin next to the program.\n"
            "  --config FILE, /CONFIG=FILE\n"
            "                       use this configuration and no other\n"
            "  /PREVIEW, --preview  check the configuration and list what a run would\n"
            "                       delete, deleting nothing: on standard output, and in a\n"
            "                       window when there is a display\n"
            "  /LOG, --log          write the log file the configuration names (next to it)\n"
            "  /ZIP, --zip          compress clean.ini in the current folder into clean.nin\n"
            "  /UNZIP, --unzip      decompress clean.nin in the current folder into clean.ini\n"
            "  --help               show this text\n"
            "  --version            show the version\n"
            "Switches may start with / or -, in any letter case, and be longer (/LOGFILE).\n"
            "The configuration is checked whole first: with a problem nothing is deleted.\n"
            "Exit status: 0 every step done, 1 not (no run, a run stopped or refused in part,\n"
            "a failed restart, problems in the configuration), 2 an unknown switch or option.\n";
}

// --help, --version and unknown long options; -1 when the run goes on.
int HandleLongOptions(int argc, char** argv) {
    // Starts at 1 to skip the program name. This loop finishes before any option is rejected, so
    // "--help" next to an unknown option still prints the help and gives status 0. With both
    // --help and --version, the first one written wins.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            PrintUsage(std::cout);
            // Flushing here brings a failed write to light, such as on a full disk, and turns it
            // into a failure status.
            return std::cout.flush() ? EXIT_SUCCESS : EXIT_FAILURE;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "clean " << PROJECT_VERSION_TEXT << '\n';
            return std::cout.flush() ? EXIT_SUCCESS : EXIT_FAILURE;
        }
    }
    // No value means the option was not given, which is fine; an empty value means it was given
    // without a name.
    if (const auto config = ConfigOption(); config && config->empty()) {
        std::cerr << "clean: --config needs the name of a configuration file\n";
        PrintUsage(std::cerr);
        return 2;
    }
    const std::vector<std::wstring> unknown = UnknownLongOptions();
    if (!unknown.empty()) {
        std::cerr << "clean: unknown option '" << winepfx::WideToUtf8(unknown.front()) << "'\n";
        PrintUsage(std::cerr);
        return 2;
    }
    // The statuses returned above are 0 or greater, so -1 cannot be mistaken for one of them.
    return -1;
}

int CleanMain(int argc, char** argv) {
    if (const int status = HandleLongOptions(argc, argv); status >= 0)
        return status;
    // Checked before anything acts on the switches, so a mistyped one ends with status 2 instead
    // of starting a run that ignores it. Only the first unknown switch is named.
    if (const std::vector<std::wstring> unknown = UnknownSwitches(); !unknown.empty()) {
        std::cerr << "clean: " << winepfx::WideToUtf8(UnknownSwitchMessage(unknown.front()))
                  << '\n';
        return 2;
    }
    // The try block covers the conversion alone; exceptions from the preview or the form are not
    // caught here.
    try {
        if (ConvertConfiguration())
            return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::cerr << "clean: " << error.what() << '\n';
        return EXIT_FAILURE;
    }
    // Comes before the display test below, because a preview can do without a display and the form
    // cannot.
    if (HasSwitch(L"PREVIEW"))
        return DisplayAvailable() ? RunPreviewInWindow(argc, argv) : RunPreviewWithoutWindow();
    if (!DisplayAvailable()) {
        std::cerr << "clean: this run needs a display for its window, and none can be opened "
                     "(/PREVIEW, /ZIP and /UNZIP work without one)\n";
        return EXIT_FAILURE;
    }
    // The toolkit takes ownership of the application object and deletes it during its own cleanup.
    wxApp::SetInstance(new TCleanApp());
    return wxEntry(argc, argv);
}

int main(int argc, char** argv) {
    return CleanMain(argc, argv);
}
