/*
 * Builds the form, owns one engine through mClean and turns the outcome of a run into the
 * program's exit status. The constructor places the controls before FormCreate makes the engine,
 * because a failure there rearranges them. A press of Clean asks, calls the engine directly with
 * progress drawn through a callback, and closes the form; a run that throws leaves it open.
 * Closing frees the engine and stores the status outside the form, where ClosedFormExitStatus
 * still finds it once the window is gone.
 */
#include "form/MainForm.h"

#include "engine/Dialogs.h"
#include "form/ListWindow.h"
#include "support/FileUtils.h"

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>

namespace {

const wchar_t* const START_TEXT = L"Press 'Clean' to begin.";
const wchar_t* const CLEANING_TEXT = L"Cleaning...";

const wchar_t* const PROBLEMS_TEXT =
    L"The configuration has problems (listed in their window): nothing was deleted. Mend them "
    L"and start clean again.";

// Kept in a function static, so the value outlives the form; it starts at 1, which counts as
// failure until FormClose stores something else.
int& LastExitStatus() {
    static int status = 1;
    return status;
}

TFMain::ShiftStateReader& ShiftReader() {
    static TFMain::ShiftStateReader reader;
    return reader;
}

bool ShiftHeld() {
    if (ShiftReader())
        return ShiftReader()();
    return wxGetKeyState(WXK_SHIFT);
}

wxString ToWx(const std::wstring& aText) {
    return wxString(aText.c_str());
}
std::wstring FromWx(const wxString& aText) {
    return aText.ToStdWstring();
}

} // namespace

void TFMain::SetShiftStateReader(ShiftStateReader reader) {
    ShiftReader() = std::move(reader);
}

wxBitmap MakeCleanGlyph() {
    // A small broom: a brown handle leaning right, yellow bristles below.
    constexpr int FORM_SIZE = 16;
    const wxColour transparent(255, 0, 255);
    wxBitmap glyph(FORM_SIZE, FORM_SIZE, 24);
    {
        // The device context lives in its own block: the bitmap must be released from it before
        // the mask is made from that bitmap and the glyph is returned.
        wxMemoryDC dc(glyph);
        dc.SetBackground(wxBrush(transparent));
        dc.Clear();
        dc.SetPen(wxPen(wxColour(120, 72, 24), 2));
        dc.DrawLine(13, 1, 7, 9);
        const wxPoint bristles[] = {{5, 8}, {9, 10}, {8, 15}, {1, 15}, {2, 12}};
        dc.SetPen(wxPen(wxColour(150, 110, 0), 1));
        dc.SetBrush(wxBrush(wxColour(240, 200, 40)));
        dc.DrawPolygon(5, bristles);
        dc.SetPen(wxPen(wxColour(150, 110, 0), 1));
        dc.DrawLine(4, 11, 3, 15);
        dc.DrawLine(6, 11, 5, 15);
    }
    glyph.SetMask(new wxMask(glyph, transparent));
    return glyph;
}

TFMain::TFMain()
    : wxFrame(nullptr, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    SetFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS));
    auto* panel = new wxPanel(this, wxID_ANY);
    panel->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    panel->SetFont(GetFont());

    // The label is at least its designed 104 x 13 and grows to its text, so
    // a wider stand-in font never clips it.
    Status = new wxStaticText(panel, wxID_ANY, ToWx(START_TEXT), wxPoint(16, 18));
    const wxSize best = Status->GetBestSize();
    Status->SetSize(wxSize(std::max(104, best.x + 8), std::max(13, best.y)));

    // Creation order is the tab order: progress bar, Exit, Clean.
    ProgressBar = new wxGauge(panel, wxID_ANY, HClean::ProgressMax(), wxPoint(16, 36),
                              wxSize(269, 15), wxGA_HORIZONTAL | wxGA_SMOOTH);
    BtnExit = new wxButton(panel, wxID_EXIT, "Exit", wxPoint(210, 56), wxSize(75, 25));
    BtnClean = new wxButton(panel, wxID_ANY, "Clean", wxPoint(128, 56), wxSize(75, 25));
    BtnClean->SetBitmap(MakeCleanGlyph(), wxLEFT);
    BtnClean->SetBitmapMargins(2, 0);

    SetClientSize(CLIENT_WIDTH, CLIENT_HEIGHT);
    panel->SetSize(GetClientSize());
    Centre(wxBOTH);

    BtnClean->Bind(wxEVT_BUTTON, &TFMain::BtnCleanClick, this);
    BtnExit->Bind(wxEVT_BUTTON, &TFMain::BtnExitClick, this);
    Bind(wxEVT_CLOSE_WINDOW, &TFMain::FormClose, this);

    FormCreate();
}

TFMain::~TFMain() = default;

void TFMain::ShowError(const std::wstring& aMessage) {
    DialogRequest box;
    box.text = aMessage;
    box.caption = GetProgramBaseName();
    box.icon = DialogIcon::Error;
    box.buttons = DialogButtons::Ok;
    ShowDialog(box);
}

// Ends in one of three states: no engine (mClean stays null, the error is shown and Clean is off),
// an engine with problems (Clean is off too), or a form ready to run. ECleanError is caught before
// std::exception, its base, so that its wide message is used instead of the UTF-8 text of what().
void TFMain::FormCreate() {
    std::wstring guidance;
    try {
        mClean = std::make_unique<HClean>();
    } catch (const ENoConfiguration& error) {
        mCreateError = error.Message();
        guidance = L"No configuration found. " + ConfigurationHelp();
    } catch (const ECleanError& error) {
        mCreateError = error.Message();
    } catch (const std::exception& error) {
        mCreateError = wxString::FromUTF8(error.what()).ToStdWstring();
    }
    if (!mClean) {
        if (guidance.empty()) {
            // The message's first lines; the box shows all of it.
            std::size_t end = 0;
            // Each pass moves end to the next line break, three at the most: for "a\nb\nc\nd" it
            // goes 1, 3, 5 and the label gets the first three lines. With fewer breaks end becomes
            // npos, and substr takes the whole message.
            for (int line = 0; line < 3 && end != std::wstring::npos; ++line)
                end = mCreateError.find(L'\n', end == 0 ? 0 : end + 1);
            guidance = L"clean cannot start: " + mCreateError.substr(0, end);
        }
        SetTitle(ToWx(GetProgramBaseName()));
        ShowError(mCreateError);
        ShowWithoutEngine(guidance);
        return;
    }
    SetTitle(ToWx(mClean->IniFile().ReadString(L"Config", L"Caption", GetProgramBaseName())));
    const std::vector<ConfigProblem> problems = mClean->CheckConfiguration();
    if (HasProblems(problems))
        ShowProblems(problems);
}

void TFMain::ShowProblems(const std::vector<ConfigProblem>& aProblems) {
    ListRequest list;
    list.caption = FromWx(GetTitle());
    std::size_t count = 0;
    for (const ConfigProblem& problem : aProblems) {
        // Only entries of kind Problem are counted, though all are listed: two of them and one of
        // another kind give three lines under "2 problems".
        count += problem.kind == ConfigProblem::Kind::Problem ? 1 : 0;
        list.lines.push_back(FormatProblem(problem));
    }
    list.heading = L"The configuration " + mClean->ConfigFile() + L" has " +
                   std::to_wstring(count) + (count == 1 ? L" problem" : L" problems") +
                   L". clean deletes nothing while one stands: mend them and start it again.";
    mHasProblems = true;
    ShowWithoutEngine(PROBLEMS_TEXT);
    ShowList(list);
}

void TFMain::ShowWithoutEngine(const std::wstring& aText) {
    constexpr int FORM_TEXT_WIDTH = 269;
    constexpr int FORM_GAP = 8;
    ProgressBar->Hide();
    BtnClean->Disable();
    Status->SetLabel(ToWx(aText));
    Status->Wrap(FORM_TEXT_WIDTH);
    const wxSize text = Status->GetBestSize();
    Status->SetSize(16, 18, FORM_TEXT_WIDTH, text.y);
    // The buttons keep their usual row at 56 until the text pushes them down: a text height of 13
    // gives max(56, 39) = 56 and a client height of 89, a height of 52 gives 78 and 111.
    const int buttonsTop = std::max(56, 18 + text.y + FORM_GAP);
    BtnClean->Move(128, buttonsTop);
    BtnExit->Move(210, buttonsTop);
    SetClientSize(CLIENT_WIDTH, buttonsTop + 25 + FORM_GAP);
    Status->GetParent()->SetSize(GetClientSize());
    Centre(wxBOTH);
}

// An answer of No skips the run and still closes the form, with exit status 1. Each catch returns
// before Close, so after a failed run the form stays open and the status stays 1.
void TFMain::BtnCleanClick(wxCommandEvent&) {
    // Disabled then: nothing runs without a configuration, nor while it has
    // problems.
    if (!mClean || mHasProblems)
        return;
    DialogRequest question;
    question.text = mClean->ConfirmMsg();
    question.caption = FromWx(GetTitle());
    question.icon = DialogIcon::Question;
    question.buttons = DialogButtons::YesNo;
    question.defaultNo = true;
    if (ShowDialog(question) == DialogAnswer::Yes) {
        Status->SetLabel(ToWx(CLEANING_TEXT));
        // Lets the new label be painted before Execute holds up the event loop; with true, a yield
        // already in progress makes this call return quietly.
        wxSafeYield(this, true);
        try {
            wxBusyCursor busy;
            mClean->SetOnProgress([this](HClean& clean) { CleanProgress(clean); });
            // Read after the question is answered: Shift counts when it is held at that moment,
            // not when Clean was pressed.
            if (ShiftHeld())
                mClean->UseModeShift();
            mClean->Execute();
            mExitStatus = mClean->RunComplete() ? 0 : 1;
        } catch (const EConfigProblems& problems) {
            ShowProblems(problems.Problems());
            return;
        } catch (const EAbort&) {
            return;
        } catch (const ECleanError& error) {
            ShowError(error.Message());
            return;
        } catch (const std::exception& error) {
            ShowError(wxString::FromUTF8(error.what()).ToStdWstring());
            return;
        }
    }
    Close();
}

void TFMain::CleanProgress(HClean& aClean) {
    // The gauge counts from 0, so range and value are both shifted by ProgressMin: bounds of 10
    // and 60 would give a range of 50, and a current 35 the value 25.
    ProgressBar->SetRange(HClean::ProgressMax() - HClean::ProgressMin());
    ProgressBar->SetValue(aClean.ProgressCurrent() - HClean::ProgressMin());
    ProgressBar->Update();
}

void TFMain::BtnExitClick(wxCommandEvent&) {
    Close();
}

void TFMain::FormClose(wxCloseEvent& event) {
    // Freeing the engine writes the log's end line and removes the
    // temporary configuration.
    mClean.reset();
    LastExitStatus() = mExitStatus;
    // Passes the event on to the default handler, which destroys the frame; without it the window
    // would stay open.
    event.Skip();
}

int ClosedFormExitStatus() {
    return LastExitStatus();
}

void InstallMessageBoxPresenter() {
    SetDialogPresenter([](const DialogRequest& request) {
        long style = request.icon == DialogIcon::Question ? wxICON_QUESTION : wxICON_ERROR;
        if (request.buttons == DialogButtons::YesNo)
            style |= wxYES_NO | (request.defaultNo ? wxNO_DEFAULT : wxYES_DEFAULT);
        else
            style |= wxOK;
        wxString caption = ToWx(request.caption);
        if (caption.empty())
            caption = request.icon == DialogIcon::Question ? "Confirm" : "Error";
        wxWindow* owner = request.centredOnScreen ? nullptr : wxTheApp->GetTopWindow();
        if (request.centredOnScreen)
            style |= wxCENTRE;
        wxMessageDialog box(owner, ToWx(request.text), caption, style);
        const int answer = box.ShowModal();
        if (request.buttons == DialogButtons::Ok)
            return DialogAnswer::Ok;
        // Anything but a clear Yes counts as No, so closing the box in another way never approves
        // the question.
        return answer == wxID_YES ? DialogAnswer::Yes : DialogAnswer::No;
    });
}
