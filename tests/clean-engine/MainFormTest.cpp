// The main form as a real window on the virtual display, answered through
// the message box seam: the question, the run, Shift, errors and Exit.
#include "EngineFixture.h"

#include "form/ListWindow.h"
#include "form/MainForm.h"
#include "form/PreviewWindow.h"
#include "platform/Restart.h"
#include "platform/WineServer.h"

#include <gmock/gmock.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/init.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Starts wxWidgets once before the first test and ends it after the last, so the windows of the
// tests must be made in between. No event loop runs: the tests deliver events themselves and call
// ProcessIdle when closed windows have to be deleted.
class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static char name[] = "clean-form-test";
        // wxEntryStart wants a writable, null-terminated argument array. Both arrays are static,
        // so pointers to them stay valid after SetUp has returned.
        static char* argv[] = {name, nullptr};
        int argc = 1;
        // The instance must be set before wxEntryStart, which otherwise creates an application
        // object of its own choosing. wxEntryCleanup deletes it, so nothing here does.
        wxApp::SetInstance(new wxApp());
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display for the window tests";
    }
    void TearDown() override { wxEntryCleanup(); }
};

// The initializer registers the environment before main runs, which is the only purpose of this
// constant. googletest takes ownership of the object.
const auto* const WX_ENVIRONMENT = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

// [Ligth] and [Strong] are the two modes, and the spelling of [Ligth] has to stay. [Light] is no
// mode but the folder list that both modes name. A normal run deletes only Vendor\App, a run with
// Shift deletes Vendor\Data as well.
const char* const TEST_CONFIG = "[Config]\n"
                                "Caption=Remove the Vendor App\n"
                                "ConfirmMsg=Remove it now ?\n"
                                "[Ligth]\n"
                                "Folders=Light\n"
                                "[Strong]\n"
                                "Folders=Light, Heavy\n"
                                "[Light]\n"
                                "1=C:\\Vendor\\App\n"
                                "[Heavy]\n"
                                "1=C:\\Vendor\\Data\n";

// Opens the form inside the test process, so that a test can queue answers, press buttons and then
// read the form's controls and its exit status.
class MainForm : public EngineFixture {
protected:
    // The base class comes first because MakeFile needs the prefix it sets up. The hook collects
    // each list window's content, which the tests compare afterwards.
    void SetUp() override {
        EngineFixture::SetUp();
        MakeFile("Vendor\\App\\app.exe");
        MakeFile("Vendor\\Data\\data.bin");
        SetListHook([this](const ListRequest& list) { lists.push_back(list); });
    }

    // The list hook holds a pointer to this fixture and is kept outside it, so it is cleared
    // before the fixture goes. A form that a test left open is destroyed here, while one already
    // closed must not be destroyed a second time. The base class comes last, when the form no
    // longer needs the prefix.
    void TearDown() override {
        SetListHook({});
        TFMain::SetShiftStateReader({});
        if (form && !wxTheApp->IsScheduledForDestruction(form))
            form->Destroy();
        wxTheApp->ProcessIdle(); // deletes the closed windows
        form = nullptr;
        EngineFixture::TearDown();
    }

    // The configuration, the arguments and the files must be in place before this call, as
    // problems in them are already reported while the form opens. The form is made with new
    // because wxWidgets deletes its top-level windows itself.
    void Open() {
        form = new TFMain();
        form->Show();
    }

    // Hands the button a click event directly and returns when its handler has finished, so a
    // whole run, message boxes included, is over after this call. Unlike a mouse click, the event
    // also reaches a disabled button, which lets tests check that the handler itself does nothing
    // then.
    void Press(wxButton* button) {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->HandleWindowEvent(click);
    }

    // Closing only schedules the form for deletion. Until the next ProcessIdle its labels,
    // progress bar and exit status can still be read, and the tests rely on that.
    bool Closed() const { return wxTheApp->IsScheduledForDestruction(form); }

    // Not owned by the fixture. It must be set to null once ProcessIdle has deleted the form, or
    // TearDown would use a dangling pointer.
    TFMain* form = nullptr;
    std::vector<ListRequest> lists; // the list windows shown, in order
};

TEST_F(MainForm, ShowsItsControlsAtTheirPlaces) {
    WriteConfig(TEST_CONFIG);
    Open();
    EXPECT_EQ(form->GetTitle(), "Remove the Vendor App");
    EXPECT_EQ(form->GetClientSize(), wxSize(302, 89));
    EXPECT_FALSE(form->HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(form->Status->GetLabel(), "Press 'Clean' to begin.");
    EXPECT_EQ(form->Status->GetPosition(), wxPoint(16, 18));
    // Only a lower bound, because the width of the text depends on the font. The other controls
    // have exact rectangles.
    EXPECT_GE(form->Status->GetSize().x, 104);
    EXPECT_EQ(form->ProgressBar->GetRect(), wxRect(16, 36, 269, 15));
    EXPECT_EQ(form->BtnExit->GetRect(), wxRect(210, 56, 75, 25));
    EXPECT_EQ(form->BtnClean->GetRect(), wxRect(128, 56, 75, 25));
    EXPECT_EQ(form->BtnExit->GetLabel(), "Exit");
    EXPECT_EQ(form->BtnClean->GetLabel(), "Clean");
    EXPECT_TRUE(form->BtnClean->GetBitmap().IsOk());

    // Tab order: progress bar, Exit, Clean.
    const wxWindowList& order = form->BtnExit->GetParent()->GetChildren();
    // The label cannot take the focus, so its place among the children does not matter and it is
    // left out.
    std::vector<wxWindow*> tabbed;
    for (wxWindow* child : order)
        if (child != form->Status)
            tabbed.push_back(child);
    EXPECT_THAT(tabbed, ElementsAre(form->ProgressBar, form->BtnExit, form->BtnClean));
}

TEST_F(MainForm, AnsweringNoClosesAtOnceAndDeletesNothing) {
    WriteConfig(TEST_CONFIG);
    SetArguments({L"/LOG"});
    // The snapshot leaves out the program's folder, so the log that /LOG writes there does not
    // count as a change.
    const auto before = Snapshot();
    Open();
    answers = {DialogAnswer::No};
    Press(form->BtnClean);

    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(Narrow(dialogs[0].text), "Remove it now ?");
    EXPECT_EQ(Narrow(dialogs[0].caption), "Remove the Vendor App");
    EXPECT_EQ(dialogs[0].icon, DialogIcon::Question);
    EXPECT_EQ(dialogs[0].buttons, DialogButtons::YesNo);
    EXPECT_TRUE(dialogs[0].defaultNo);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(form->Engine(), nullptr);
    EXPECT_TRUE(LogBody().empty()); // only the begin and end lines
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(form->ExitStatus(), 1); // nothing was done
    EXPECT_EQ(ClosedFormExitStatus(), 1);
}

// Runs the same configuration without and with Shift. The files are made again in each pass, since
// the first one deletes Vendor\App.
TEST_F(MainForm, YesRunsTheModeThatShiftSelects) {
    for (const bool shift : {false, true}) {
        MakeFile("Vendor\\App\\app.exe");
        MakeFile("Vendor\\Data\\data.bin");
        WriteConfig(TEST_CONFIG);
        // The reader takes its copy of shift by value, because it stays installed after the pass
        // that set it, until the next pass or TearDown replaces it.
        TFMain::SetShiftStateReader([shift] { return shift; });
        Open();
        answers = {DialogAnswer::Yes};
        Press(form->BtnClean);
        EXPECT_TRUE(Closed());
        EXPECT_EQ(form->Status->GetLabel(), "Cleaning...");
        EXPECT_EQ(form->ProgressBar->GetValue(), 7);
        EXPECT_EQ(form->ProgressBar->GetRange(), 7);
        EXPECT_FALSE(wxIsBusy());
        EXPECT_FALSE(fs::exists(C("Vendor\\App")));
        // Without Shift, !shift is true and Vendor\Data must still be there. With Shift it is
        // false and the folder must be gone.
        EXPECT_EQ(fs::exists(C("Vendor\\Data")), !shift) << "shift " << shift;
        EXPECT_EQ(form->ExitStatus(), 0);
        EXPECT_EQ(ClosedFormExitStatus(), 0);
        // Deletes the closed form before the next pass overwrites the pointer.
        wxTheApp->ProcessIdle();
        form = nullptr;
    }
}

// A run that fails halfway leaves the window open for another try. The folder is deleted before
// the registry step fails, so the second run starts from a partly cleaned prefix.
TEST_F(MainForm, AnErrorKeepsTheWindowOpenUntilExit) {
    AppendToHive("user.reg", "\n[Software\\\\Vendor] 1700000000\n\"Owner\"=\"vendor\"\n\n");
    WritePackedConfig("[Config]\nCaption=Packed\n[Ligth]\nFolders=Light\nRegKeys=Keys\n"
                      "[Light]\n1=C:\\Vendor\\App\n[Keys]\n1=HKEY_CURRENT_USER,Software\\Vendor\n");
    SetArguments({L"/LOG"});
    // The prefix's server starts while each run writes the hive (the third
    // look of a run), which stops the run there.
    int looks = 0;
    // Each run looks three times, so looks 3 and 6 report a running server: both runs stop at the
    // same point, the writing of the hive.
    winepfx::SetServerRunningCheck([&looks](const fs::path&) { return ++looks % 3 == 0; });
    Open();
    // Records for each box whether the hourglass is on at the moment it appears, which cannot be
    // seen after Press has returned.
    std::vector<bool> busy;
    onDialog = [&busy] { busy.push_back(wxIsBusy()); };
    answers = {DialogAnswer::Yes};
    Press(form->BtnClean);

    ASSERT_EQ(dialogs.size(), 2u);
    // The question comes before the hourglass, the error after it is gone.
    EXPECT_THAT(busy, ElementsAre(false, false));
    EXPECT_EQ(dialogs[1].icon, DialogIcon::Error);
    EXPECT_THAT(Narrow(dialogs[1].text), HasSubstr("The Wine server is running"));
    EXPECT_FALSE(Closed());
    EXPECT_FALSE(wxIsBusy());
    EXPECT_EQ(form->Status->GetLabel(), "Cleaning...");
    // The bar stays where the run stopped instead of jumping to its end.
    EXPECT_EQ(form->ProgressBar->GetValue(), 4);
    EXPECT_TRUE(form->BtnClean->IsEnabled());
    EXPECT_TRUE(form->BtnExit->IsEnabled());
    // The file stays while the window is open after an error. Exit removes it, as checked below.
    EXPECT_TRUE(fs::exists(ProgramSibling(".$$$")));

    // Clean is usable again and stops at the same entry.
    answers = {DialogAnswer::Yes};
    Press(form->BtnClean);
    // Two boxes for each run, the question and the error, make four.
    ASSERT_EQ(dialogs.size(), 4u);
    EXPECT_FALSE(Closed());

    Press(form->BtnExit);
    EXPECT_TRUE(Closed());
    // A run stopped halfway is no success.
    EXPECT_EQ(form->ExitStatus(), 1);
    EXPECT_FALSE(fs::exists(ProgramSibling(".$$$")));
    const std::string stopped = "Run stopped in EraseRegKeys: the rest of its entries and the "
                                "steps after it were not done.";
    const auto body = LogBody();
    ASSERT_EQ(body.size(), 12u);
    EXPECT_EQ(body[1], "Deleting Folder \"C:\\Vendor\\App\"");
    EXPECT_EQ(body[5], stopped);
    EXPECT_EQ(body[7], "Folder \"C:\\Vendor\\App\" NOT FOUND.");
    EXPECT_EQ(body[11], stopped);
}

TEST_F(MainForm, AConfigurationWithProblemsShowsTheirListAndDeletesNothing) {
    WriteConfig("[Config]\nCaption=X\nMode=Light\n[Ligth]\nFolder=F\n[F]\n1=C:\\Vendor\\App\n"
                "[Strong]\nFiles=Nothing\n");
    SetArguments({L"/LOG"});
    const auto before = Snapshot();
    Open();
    EXPECT_TRUE(dialogs.empty()); // a list, not a message box
    ASSERT_EQ(lists.size(), 1u);
    const std::string file = ProgramSibling(".ini").string();
    EXPECT_EQ(Narrow(lists[0].heading),
              "The configuration " + file +
                  " has 2 problems. clean deletes nothing while one stands: mend them and start "
                  "it again.");
    ASSERT_EQ(lists[0].lines.size(), 2u);
    EXPECT_EQ(Narrow(lists[0].lines[0]),
              file + ", line 3: \"Mode=Light\": there is no section [Light], so a run with this "
                     "mode would delete nothing. Did you mean [Ligth]?");
    EXPECT_EQ(Narrow(lists[0].lines[1]),
              file + ", line 9: \"Files=Nothing\": there is no section [Nothing].");
    EXPECT_FALSE(form->BtnClean->IsEnabled());
    EXPECT_THAT(form->Status->GetLabel().utf8_string(), HasSubstr("nothing was deleted"));

    // The button is disabled, but the event still reaches it. No question may follow.
    Press(form->BtnClean);
    EXPECT_TRUE(dialogs.empty());
    Press(form->BtnExit);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(form->ExitStatus(), 1);
    EXPECT_EQ(Snapshot(), before);
    // The log records them.
    const auto body = LogBody();
    // One log line for each of the two problems, and none from a run.
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(body[0], Narrow(lists[0].lines[0]));
}

// A missing [Strong] does not matter while the form opens, since a normal run has no use for it.
// It becomes a problem only when Clean is pressed with Shift held.
TEST_F(MainForm, ShiftWithoutItsSectionShowsTheProblemAndDeletesNothing) {
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nFolders=F\n[F]\n1=C:\\Vendor\\App\n");
    Open();
    EXPECT_TRUE(lists.empty()); // a normal run would be fine
    TFMain::SetShiftStateReader([] { return true; });
    // With Yes waiting, a refused question cannot be the reason why nothing is deleted.
    answers = {DialogAnswer::Yes};
    const auto before = Snapshot();
    Press(form->BtnClean);
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(lists[0].lines.size(), 1u);
    EXPECT_THAT(Narrow(lists[0].lines[0]),
                HasSubstr("ModeSHIFT is not set in [Config], so clean uses the section [Strong], "
                          "and there is none"));
    EXPECT_FALSE(Closed());
    EXPECT_FALSE(form->BtnClean->IsEnabled());
    EXPECT_EQ(Snapshot(), before);
    Press(form->BtnExit);
    EXPECT_EQ(form->ExitStatus(), 1);
}

// Unlike a run stopped by an error, these two close the window as a success does, so the exit
// status alone tells them apart. The first configuration asks for the root of C: to be deleted,
// which is refused. The second asks for a restart, which the handler reports as failed.
TEST_F(MainForm, ARefusalOrAFailedRestartIsNoSuccess) {
    winepfx::SetRestartHandler([](unsigned) {
        return winepfx::RestartOutcome{false, L"The Wine prefix was not restarted: reasons."};
    });
    for (const char* mode : {"Folders=Root\n", "Reboot=True\n"}) {
        WriteConfig(std::string("[Config]\nCaption=X\n[Ligth]\n") + mode + "[Root]\n1=C:\\\n");
        Open();
        // The queue is assigned anew in each pass, so answers that one pass leaves over do not
        // reach the next.
        answers = {DialogAnswer::Yes, DialogAnswer::Yes, DialogAnswer::Ok};
        Press(form->BtnClean);
        EXPECT_TRUE(Closed()) << mode;
        EXPECT_EQ(form->ExitStatus(), 1) << mode;
        wxTheApp->ProcessIdle();
        form = nullptr;
    }
    EXPECT_TRUE(fs::exists(DriveC()));
}

TEST_F(MainForm, APreviewShowsItsListAndNeverTheQuestion) {
    AppendToHive("user.reg", "\n[Software\\\\Vendor] 1700000000\n\"Owner\"=\"vendor\"\n\n");
    WriteConfig("[Config]\nCaption=Vendor\n[Ligth]\nFolders=Light\nRegKeys=Keys\n"
                "[Light]\n1=C:\\Vendor\\App\n[Keys]\n1=HKLM,Software\\Absent\n");
    SetArguments({L"/PREVIEW"});
    const auto before = Snapshot();
    ::testing::internal::CaptureStdout();
    // Called without opening a form, so form stays null and TearDown has nothing to destroy.
    EXPECT_EQ(ShowPreview(), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(dialogs.empty());
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(Narrow(lists[0].caption), "Vendor (PREVIEW)");
    std::string shown;
    for (const std::wstring& line : lists[0].lines)
        shown += Narrow(line) + "\n";
    EXPECT_EQ(shown, out); // the window and standard output say the same
    EXPECT_THAT(out, HasSubstr("\"1=HKLM,Software\\Absent\": HKLM is understood as "
                               "HKEY_LOCAL_MACHINE"));
    // The root key is printed as its hexadecimal handle value: 80000002 is HKEY_LOCAL_MACHINE.
    EXPECT_THAT(out, HasSubstr("-- EraseFolders: Light\nDeleting Folder \"C:\\Vendor\\App\"\n"
                               "-- EraseRegKeys: Keys\nRegKey \"80000002\\Software\\Absent\" "
                               "NOT FOUND.\n"));
    EXPECT_EQ(Snapshot(), before);

    // Problems: listed, nothing run, status 1.
    WriteConfig("[Config]\nCaption=Vendor\n[Ligth]\nFolders=Aps\n[Apps]\n1=C:\\Vendor\\App\n");
    // Drops the first preview's list, so that the size check below counts only the second one.
    lists.clear();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ShowPreview(), 1);
    const std::string problems = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_THAT(Narrow(lists[0].heading), HasSubstr("has problems"));
    EXPECT_THAT(problems, HasSubstr("line 4: \"Folders=Aps\": there is no section [Aps]. "
                                    "Did you mean [Apps]?"));
    EXPECT_THAT(problems, ::testing::Not(HasSubstr("-- EraseFolders")));
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(Snapshot(), before);
}

// The preview through the form and its Clean button. The registry key exists here, so the output
// says it would be deleted, and the unchanged snapshot shows that neither the folder nor the hive
// was touched.
TEST_F(MainForm, PreviewChangesNothing) {
    AppendToHive("user.reg", "\n[Software\\\\Vendor] 1700000000\n\"Owner\"=\"vendor\"\n\n");
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nFolders=Light\nRegKeys=Keys\n"
                "[Light]\n1=C:\\Vendor\\App\n[Keys]\n1=HKEY_CURRENT_USER,Software\\Vendor\n");
    SetArguments({L"/PREVIEW"});
    const auto before = Snapshot();
    Open();
    answers = {DialogAnswer::Yes};
    ::testing::internal::CaptureStdout();
    Press(form->BtnClean);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(out, "-- EraseFolders: Light\nDeleting Folder \"C:\\Vendor\\App\"\n"
                   "-- EraseRegKeys: Keys\nDeleting RegKey \"80000001\\Software\\Vendor\"\n");
    EXPECT_EQ(Snapshot(), before);
}

// The form still opens without a configuration, but with no engine, a fallback title and only Exit
// usable. The hint takes the place of the progress bar.
TEST_F(MainForm, WithoutAConfigurationTheWindowSaysHowToMakeOne) {
    Open();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].icon, DialogIcon::Error);
    EXPECT_THAT(Narrow(dialogs[0].text), HasSubstr(ProgramSibling(".nin").string()));
    EXPECT_THAT(Narrow(dialogs[0].text), HasSubstr("/.config/clean/clean.nin not found"));
    EXPECT_EQ(form->Engine(), nullptr);
    EXPECT_EQ(form->GetTitle(), "clean");
    const std::string label = form->Status->GetLabel().utf8_string();
    EXPECT_THAT(label, HasSubstr("No configuration found."));
    EXPECT_THAT(label, HasSubstr("/.config/clean/clean.ini"));
    EXPECT_THAT(label, HasSubstr("--config FILE"));
    EXPECT_FALSE(form->ProgressBar->IsShown());
    EXPECT_FALSE(form->BtnClean->IsEnabled());
    // The whole text is in the window, above the buttons.
    EXPECT_LE(form->Status->GetRect().GetBottom(), form->BtnExit->GetRect().GetTop());
    // The long text may push the buttons down, but they must stay inside the window, or Exit could
    // not be reached.
    EXPECT_LE(form->BtnExit->GetRect().GetBottom(), form->GetClientSize().y);

    Press(form->BtnClean);
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(Closed());
    Press(form->BtnExit);
    EXPECT_TRUE(Closed());
}

} // namespace

namespace {

TEST_F(MainForm, AMistypedConfigurationIsNamedInTheWindow) {
    WriteConfig("[Config]\nCaption=X\n[Ligth]\nFolders F\nFiles G\nFileMasks H\n");
    Open();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_THAT(Narrow(dialogs[0].text), HasSubstr("line 6: \"FileMasks H\""));
    // The label wraps its text; compare it as one line.
    std::string label = form->Status->GetLabel().utf8_string();
    std::replace(label.begin(), label.end(), '\n', ' ');
    EXPECT_THAT(label, HasSubstr("clean cannot start: The configuration " +
                                 ProgramSibling(".ini").string() + " cannot be used:"));
    EXPECT_THAT(label, HasSubstr("line 5: \"Files G\""));
    EXPECT_THAT(label, ::testing::Not(HasSubstr("line 6")));
    EXPECT_FALSE(form->BtnClean->IsEnabled());
}

} // namespace
