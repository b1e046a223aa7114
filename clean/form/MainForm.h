// TFMain, the only window of clean: a label, a progress bar and the buttons
// Clean and Exit.  It owns the engine for its whole life.
#pragma once

#include "engine/Clean.h"

#include <wx/frame.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxButton;
class wxGauge;
class wxStaticText;
class wxCloseEvent;
class wxCommandEvent;

class TFMain : public wxFrame {
public:
    static constexpr int CLIENT_WIDTH = 302;
    static constexpr int CLIENT_HEIGHT = 89;

    TFMain();
    ~TFMain() override;

    wxStaticText* Status = nullptr;
    wxGauge* ProgressBar = nullptr;
    wxButton* BtnExit = nullptr;
    wxButton* BtnClean = nullptr;

    HClean* Engine() const { return mClean.get(); }

    // The program's exit status once the form closes: 0 only when a run
    // did every step, 1 otherwise (no run, a stopped run, a refusal, a
    // failed restart, a configuration with problems).
    int ExitStatus() const { return mExitStatus; }

    // Test seam: how the Shift key's state is read (wxGetKeyState by default).
    using ShiftStateReader = std::function<bool()>;
    static void SetShiftStateReader(ShiftStateReader reader);

private:
    void FormCreate();
    void FormClose(wxCloseEvent& event);
    void BtnCleanClick(wxCommandEvent& event);
    void BtnExitClick(wxCommandEvent& event);
    void CleanProgress(HClean& aClean);
    void ShowError(const std::wstring& aMessage);
    // The form without an engine: the label says what to do, Clean is off.
    void ShowWithoutEngine(const std::wstring& aText);
    // The configuration's problems in the list window; Clean is off.
    void ShowProblems(const std::vector<ConfigProblem>& aProblems);

    std::unique_ptr<HClean> mClean;
    // Why the engine could not be created, for a later press of Clean.
    std::wstring mCreateError;
    int mExitStatus = 1;
    bool mHasProblems = false;
};

// The exit status of the form that closed last (1 before any closed).
int ClosedFormExitStatus();

// True when the window toolkit can open its display.
bool DisplayAvailable();

// Shows the requests of ShowDialog as real message boxes.
void InstallMessageBoxPresenter();

// The small picture on the Clean button, drawn in code.
wxBitmap MakeCleanGlyph();
