/*
 * Runs the engine once and gathers caption, heading, lines and status into one result, which
 * ShowPreview then puts into the list window. Each way the run can end has its own heading, and
 * the status stays at 1 unless the run completes. ShowPreview swaps in a dialog presenter for the
 * length of the run, so that messages are collected and no box waits for an answer.
 */
#include "form/PreviewWindow.h"

#include "engine/Clean.h"
#include "engine/Dialogs.h"
#include "form/ListWindow.h"
#include "support/FileUtils.h"
#include "platform/Text.h"

#include <cstdlib>
#include <iostream>

// Runs the preview; its lines reach standard output as they are made,
// errors standard error.
PreviewResult RunPreview() {
    PreviewResult result;
    // Stays in place when the engine cannot be made; otherwise the configured caption replaces it.
    result.caption = GetProgramBaseName() + L" /PREVIEW";
    try {
        HClean clean;
        result.caption =
            clean.IniFile().ReadString(L"Config", L"Caption", GetProgramBaseName()) + L" (PREVIEW)";
        try {
            clean.Execute();
            result.status = clean.RunComplete() ? EXIT_SUCCESS : EXIT_FAILURE;
            result.heading = clean.RunComplete()
                                 ? L"Nothing was deleted. A run would do what these lines say."
                                 : L"Nothing was deleted. A run would do what these lines say, "
                                   L"and it would refuse some of it.";
        } catch (const EConfigProblems&) {
            result.heading = L"Nothing was deleted. The configuration " + clean.ConfigFile() +
                             L" has problems, and a run would stop before its first step.";
        } catch (const EAbort&) {
            result.heading = L"Nothing was deleted. A run would stop where these lines end.";
        } catch (const ECleanError& error) {
            std::cerr << "clean: " << error.what() << '\n';
            result.heading = L"Nothing was deleted. A run would stop here: " + error.Message();
        }
        // Outside the inner try, while the engine is still alive: a run stopped by one of the
        // errors caught above keeps the lines made up to there.
        result.lines = clean.PreviewLines();
    } catch (const ECleanError& error) {
        std::cerr << "clean: " << error.what() << '\n';
        result.heading = L"The preview could not start: " + error.Message();
    } catch (const std::exception& error) {
        std::cerr << "clean: " << error.what() << '\n';
        result.heading = L"The preview could not start: " + winepfx::Utf8ToWide(error.what());
    }
    return result;
}

int ShowPreview() {
    std::vector<std::wstring> messages;
    SetDialogPresenter([&messages](const DialogRequest& request) {
        std::cerr << "clean: " << winepfx::WideToUtf8(request.text) << '\n';
        messages.push_back(request.text);
        return request.buttons == DialogButtons::YesNo ? DialogAnswer::No : DialogAnswer::Ok;
    });
    PreviewResult result = RunPreview();
    // The presenter holds a reference to the local messages, so it must be gone before this
    // function returns.
    SetDialogPresenter({});
    result.lines.insert(result.lines.end(), messages.begin(), messages.end());
    ShowList({result.caption, result.heading, result.lines});
    return result.status;
}
