// The main window: frame style and place, menu bar, tool bar, status bar,
// command routing, the direct menu-bar commands by mouse and keyboard, the
// dialog launchers, the document commands and the failure message box.
#include "ShellGuiSupport.h"

#include "link/CommFailureReporter.h"
#include "platform/window/FileOpenDialog.h"
#include "platform/window/InputBlock.h"
#include "platform/window/MenuBarGlue.h"
#include "platform/dialog/MessageBox.h"
#include "drawing/Resources.h"
#include "run/RunSettings.h"
#include "document/TessaroDoc.h"

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using shelltest::Frame;
using shelltest::MainView;

namespace {

// Records the template of every dialog opened, whether input was blocked and
// the view enabled while it was open, and closes it with Escape.
class DialogRecorder {
public:
    DialogRecorder()
        : m_hook([this](DialogBase& dialog) {
              opened.push_back(dialog.GetTemplate().templateId);
              inputBlockedWhileOpen.push_back(platform::IsInputBlocked());
              viewEnabledWhileOpen.push_back(MainView().IsThisEnabled());
              dialog.PressEscape();
          }) {}
    std::vector<int> opened;
    std::vector<bool> inputBlockedWhileOpen;
    std::vector<bool> viewEnabledWhileOpen;

private:
    ScopedModalHook m_hook;
};

void EnableViewAgain() {
    platform::EnableWindow(&MainView(), true);
}

// Keys go to the window that has the focus; other programs on the same test
// display may take it, so the frame takes it back and the key is pressed
// again a few times before the test gives up.
bool PressKeyUntil(int key, int modifiers, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        Frame().Raise();
        Frame().SetFocus();
        shelltest::Pump(50ms);
        wxUIActionSimulator keyboard;
        keyboard.Char(key, modifiers);
        if (shelltest::WaitUntil(done, 2s))
            return true;
    }
    return false;
}

} // namespace

TEST(MainFrame, StyleTitleAndPlace) {
    CMainFrame& frame = Frame();
    const long style = frame.GetWindowStyleFlag();
    EXPECT_TRUE(style & wxCAPTION);
    EXPECT_TRUE(style & wxSYSTEM_MENU);
    EXPECT_FALSE(style & wxRESIZE_BORDER);
    EXPECT_FALSE(style & wxMINIMIZE_BOX);
    EXPECT_FALSE(style & wxMAXIMIZE_BOX);
    EXPECT_EQ(style, CMainFrame::MainFrameStyle());
    EXPECT_EQ(frame.GetRect(), wxDisplay().GetClientArea());
    EXPECT_EQ(frame.GetTitle(), "Untitled - Glimra Tavren");
    EXPECT_EQ(wxTheApp->GetAppDisplayName(), "Glimra Tavren");
}

TEST(MainFrame, MenuBarEntriesAsTheMenuResourceHasThem) {
    const auto entries = platform::MenuBarEntries(Frame().GetMenuBar());
    ASSERT_EQ(entries.size(), 8u);
    const char* labels[] = {"_Design Load",     "_Machine",        "_Repeat ", "Initialize",
                            "Machine _line...", "Display Setting", "_Help",    ""};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].label, labels[i]) << i;
        EXPECT_TRUE(entries[i].visible) << i;
    }
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_TRUE(entries[i].sensitive) << i;
        EXPECT_FALSE(entries[i].isCheckItem) << i;
    }
    // The last item: no text, grayed, checked, nothing to choose.
    EXPECT_TRUE(entries[7].isCheckItem);
    EXPECT_TRUE(entries[7].checked);
    EXPECT_FALSE(entries[7].sensitive);

    wxMenu* help = Frame().GetMenuBar()->GetMenu(6);
    ASSERT_NE(help, nullptr);
    ASSERT_EQ(help->GetMenuItemCount(), 2u);
    const wxMenuItem* about = help->FindItemByPosition(0);
    EXPECT_EQ(CommandFromToolkitId(about->GetId()), ID_APP_ABOUT);
    EXPECT_EQ(about->GetItemLabel(), "&Glimra Tavren...");
    EXPECT_TRUE(about->IsEnabled());
}

TEST(MainFrame, ToolBarButtonsSeparatorsAndTips) {
    wxToolBar* bar = Frame().GetToolBarWindow();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetToolsCount(), 29u);
    const std::vector<int> buttons = MainToolBarButtons();
    std::size_t button = 0;
    for (std::size_t i = 0; i < bar->GetToolsCount(); ++i) {
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(i));
        if (i % 2 == 1) {
            EXPECT_TRUE(tool->IsSeparator()) << i;
            continue;
        }
        ASSERT_FALSE(tool->IsSeparator()) << i;
        EXPECT_EQ(CommandFromToolkitId(tool->GetId()), buttons[button]) << i;
        EXPECT_TRUE(tool->IsEnabled()) << i;
        EXPECT_EQ(tool->GetNormalBitmap().GetWidth(), TOOL_BUTTON_WIDTH);
        EXPECT_EQ(tool->GetNormalBitmap().GetHeight(), TOOL_BUTTON_HEIGHT);
        ++button;
    }
    EXPECT_EQ(bar->GetToolShortHelp(ToolkitId(ID_DESIGN_LOAD)), "Design Load");
    EXPECT_EQ(bar->GetToolLongHelp(ToolkitId(ID_INITIALIZE)),
              "Display program information, version number and copyright");
    EXPECT_EQ(bar->GetToolShortHelp(ToolkitId(ID_DISPLAY_SETTING)), "Display Setting");
}

TEST(MainFrame, StatusBarHasMessageMachineStateNoticePortReportRecordShopAndIndicatorPanes) {
    wxStatusBar* bar = Frame().GetStatusBarWindow();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetFieldsCount(), 9);
    EXPECT_EQ(bar->GetStatusText(0), "Ready");
    // The record's and the shop floor's word outlive the messages a run
    // writes at every packet.
    Frame().ShowRecordNotice("Production record not kept: disk full");
    Frame().ShowShopFloor("shop floor: not connected");
    MainView().SetStatusBarText("File name: x");
    EXPECT_EQ(bar->GetStatusText(0), "File name: x");
    EXPECT_EQ(Frame().RecordNotice(), "Production record not kept: disk full");
    EXPECT_EQ(Frame().ShopFloor(), "shop floor: not connected");
    EXPECT_GT(bar->GetStatusWidth(5), 0);
    Frame().ShowRecordNotice("");
    Frame().ShowShopFloor("");
    EXPECT_EQ(bar->GetStatusWidth(5), 0);
    MainView().SetStatusBarText("Ready");
}

namespace {

// What the program writes on standard error while `action` runs.
std::string StandardErrorOf(const std::function<void()>& action) {
    std::fflush(stderr);
    char path[] = "/tmp/tessaro-stderr-XXXXXX";
    const int file = mkstemp(path);
    const int saved = dup(STDERR_FILENO);
    dup2(file, STDERR_FILENO);
    action();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path);
    return text;
}

} // namespace

TEST(MainFrame, PortReportPaneWidensForItsTextAndCollapsesWithoutDrawingErrors) {
    wxStatusBar* bar = Frame().GetStatusBarWindow();
    ASSERT_NE(bar, nullptr);
    const std::string errors = StandardErrorOf([&] {
        for (int round = 0; round < 2; ++round) {
            Frame().ShowPortReport("the machine's line /dev/ttyUSB9 does not exist");
            EXPECT_EQ(Frame().PortReport(), "the machine's line /dev/ttyUSB9 does not exist");
            EXPECT_GT(bar->GetStatusWidth(3), 0);
            shelltest::HandleQueuedEvents();
            Frame().ShowPortReport("");
            EXPECT_EQ(Frame().PortReport(), "");
            EXPECT_EQ(bar->GetStatusWidth(3), 0);
            shelltest::HandleQueuedEvents();
        }
    });
    // A pane repainted while it has no width hands the drawing library an
    // invalid rectangle, which it reports on standard error.
    EXPECT_EQ(errors.find("Invalid rectangle"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("CRITICAL"), std::string::npos) << errors;
}

TEST(MainFrame, FrameOnlyButtonsAndEditKeysDoNothing) {
    DialogRecorder dialogs;
    const wxString title = Frame().GetTitle();
    for (int command : FRAME_ONLY_BUTTONS)
        Frame().RouteCommand(command);
    for (int command : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE, ID_EDIT_UNDO, ID_NEXT_PANE,
                        ID_PREV_PANE, ID_DISPLAY_TYPE_MARK})
        Frame().RouteCommand(command);
    EXPECT_TRUE(dialogs.opened.empty());
    EXPECT_EQ(Frame().GetTitle(), title);
    EXPECT_TRUE(MainView().IsThisEnabled());
}

TEST(MainFrame, LaunchersLiftTheBlockLeaveTheViewDisabledAndTheMenuUsable) {
    struct Case {
        int command;
        int templateId;
    } cases[] = {{ID_MACHINE, 130}, {ID_REPEAT, 142}, {ID_DESIGN_SETUP, 148}, {ID_COMM_ERROR, 147}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EnableViewAgain();
        platform::BlockInput(true);
        ASSERT_FALSE(Frame().IsEnabled());
        DialogRecorder dialogs;
        Frame().RouteCommand(c.command);
        EXPECT_EQ(dialogs.opened, std::vector<int>{c.templateId});
        // The block is lifted and the view disabled before the dialog runs.
        EXPECT_EQ(dialogs.inputBlockedWhileOpen, std::vector<bool>{false});
        EXPECT_EQ(dialogs.viewEnabledWhileOpen, std::vector<bool>{false});
        EXPECT_FALSE(platform::IsInputBlocked());
        EXPECT_TRUE(Frame().IsEnabled());
        EXPECT_TRUE(Frame().GetMenuBar()->IsEnabled());
        EXPECT_TRUE(Frame().GetToolBarWindow()->IsEnabled());
        EXPECT_FALSE(MainView().IsThisEnabled());
        // The menu still works: the About box opens.
        Frame().RouteCommand(ID_APP_ABOUT);
        EXPECT_EQ(dialogs.opened, (std::vector<int>{c.templateId, 100}));
    }
    {
        EnableViewAgain();
        DialogRecorder dialogs;
        platform::BlockInput(true);
        MainView().ShowWorkEnd();
        EXPECT_EQ(dialogs.opened, std::vector<int>{137});
        EXPECT_EQ(dialogs.inputBlockedWhileOpen, std::vector<bool>{false});
        EXPECT_EQ(dialogs.viewEnabledWhileOpen, std::vector<bool>{false});
        EXPECT_FALSE(MainView().IsThisEnabled());
    }
    EnableViewAgain();
}

TEST(MainFrame, DesignLoadReachesTheViewAndWaitsForAReadyMachine) {
    // The machine's line could not be opened: no dialog opens, a box names
    // that cause and where to choose the line, and the view is blackened at
    // its next paint.
    DialogRecorder dialogs;
    std::vector<std::string> boxes;
    ScopedMessageBoxHook answer([&](const MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return MessageBoxAnswer::Ok;
    });
    const std::uint8_t state = g_startupState;
    ASSERT_EQ(MainView().m_bMachineReady, 0);
    Frame().RouteCommand(ID_DESIGN_LOAD);
    EXPECT_TRUE(dialogs.opened.empty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("the machine's line cannot serve"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("Machine line..."), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[0].find("cable"), std::string::npos) << boxes[0];
    EXPECT_EQ(g_startupState, 2);
    EXPECT_TRUE(CTessaroView::HandlesCommand(ID_DESIGN_LOAD));
    g_startupState = state;
}

TEST(MainFrame, MenuBarCommandsRunWhenTheirEntryIsClicked) {
    DialogRecorder dialogs;
    wxMenuBar* bar = Frame().GetMenuBar();
    const struct {
        int entry;
        int templateId;
    } clicks[] = {{1, 130}, {2, 142}}; // "&Machine", "&Repeat "
    for (const auto& click : clicks) {
        const std::size_t before = dialogs.opened.size();
        // Windows of other programs on the same test display may lie on top:
        // the frame is raised and the click repeated a few times.
        bool opened = false;
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            Frame().Raise();
            shelltest::Pump(20ms);
            int x = 0;
            int y = 0;
            ASSERT_TRUE(platform::MenuBarEntryCentre(bar, click.entry, x, y));
            wxUIActionSimulator mouse;
            mouse.MouseMove(x, y);
            shelltest::Pump(20ms);
            mouse.MouseClick();
            opened = shelltest::WaitUntil([&] { return dialogs.opened.size() > before; }, 2s);
        }
        ASSERT_TRUE(opened);
        EXPECT_EQ(dialogs.opened.back(), click.templateId);
        // The menu bar is closed again: no menu stays open after the command.
        ASSERT_TRUE(shelltest::HandleQueuedEvents());
        EXPECT_EQ(dialogs.opened.size(), before + 1);
    }
    EnableViewAgain();
}

TEST(MainFrame, SlidingFromTheHelpMenuOntoACommandRunsNothing) {
    DialogRecorder dialogs;
    wxMenuBar* bar = Frame().GetMenuBar();
    Frame().Raise();
    shelltest::Pump(20ms);
    int helpX = 0, helpY = 0, machineX = 0, machineY = 0;
    ASSERT_TRUE(platform::MenuBarEntryCentre(bar, 6, helpX, helpY));
    ASSERT_TRUE(platform::MenuBarEntryCentre(bar, 1, machineX, machineY));
    bool helpOpen = false;
    auto onOpen = [&](wxMenuEvent& event) {
        event.Skip();
        if (event.GetMenu() == bar->GetMenu(6))
            helpOpen = true;
    };
    Frame().Bind(wxEVT_MENU_OPEN, onOpen);
    // Windows of other programs on the same test display may lie on top: the
    // frame is raised and the click repeated a few times.
    wxUIActionSimulator mouse;
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        Frame().Raise();
        ASSERT_TRUE(shelltest::HandleQueuedEvents());
        mouse.MouseMove(helpX, helpY);
        ASSERT_TRUE(shelltest::HandleQueuedEvents());
        mouse.MouseClick();
        opened = shelltest::WaitUntil([&] { return helpOpen; }, 2s);
    }
    Frame().Unbind(wxEVT_MENU_OPEN, onOpen);
    ASSERT_TRUE(opened) << "the Help menu did not open";
    // Slide along the bar to "&Machine".
    for (int x = helpX; x >= machineX; x -= 10) {
        mouse.MouseMove(x, helpY);
        ASSERT_TRUE(shelltest::HandleQueuedEvents());
    }
    ASSERT_TRUE(shelltest::HandleQueuedEvents());
    EXPECT_TRUE(dialogs.opened.empty());
    // A click on it now runs it.
    mouse.MouseClick();
    ASSERT_TRUE(shelltest::WaitUntil([&] { return !dialogs.opened.empty(); }));
    EXPECT_EQ(dialogs.opened, std::vector<int>{130});
    EnableViewAgain();
}

TEST(MainFrame, MenuBarCommandsRunFromTheirMnemonicKey) {
    DialogRecorder dialogs;
    ASSERT_TRUE(PressKeyUntil('m', wxMOD_ALT, [&] { return !dialogs.opened.empty(); }));
    EXPECT_EQ(dialogs.opened, std::vector<int>{130});
    EnableViewAgain();
}

TEST(MainFrame, ArrowKeysOnlyHighlightCommandEntriesAndEnterRunsThem) {
    DialogRecorder dialogs;
    // F10 reaches "&Design Load", the arrows move to "&Repeat " and back to
    // "&Machine" without running anything; Enter runs "&Machine".
    ASSERT_TRUE(PressKeyUntil(WXK_F10, wxMOD_NONE, [] { return true; }));
    wxUIActionSimulator keyboard;
    for (int key : {WXK_RIGHT, WXK_RIGHT, WXK_LEFT}) {
        ASSERT_TRUE(shelltest::HandleQueuedEvents());
        keyboard.Char(key);
    }
    // The highlight has moved as far as the keys took it (the status bar
    // shows its prompt), and nothing ran on the way.
    EXPECT_TRUE(shelltest::WaitUntil([] {
        return Frame().GetStatusBarWindow()->GetStatusText(0) ==
               "Display program information, version number and copyright";
    }));
    ASSERT_TRUE(shelltest::HandleQueuedEvents());
    EXPECT_TRUE(dialogs.opened.empty());
    keyboard.Char(WXK_RETURN);
    ASSERT_TRUE(shelltest::WaitUntil([&] { return !dialogs.opened.empty(); }));
    EXPECT_EQ(dialogs.opened, std::vector<int>{130});
    platform::CloseMenuBar(Frame().GetMenuBar());
    shelltest::Pump(20ms);
    EnableViewAgain();
}

TEST(MainFrame, AcceleratorsReachTheDocumentCommands) {
    int requests = 0;
    platform::ScopedFileDialogHook files([&](const platform::FileDialogRequest& request) {
        ++requests;
        EXPECT_EQ(request.kind, platform::FileDialogRequest::Kind::Open);
        return std::optional<std::string>();
    });
    EXPECT_TRUE(PressKeyUntil('o', wxMOD_CONTROL, [&] { return requests >= 1; }));
    EXPECT_EQ(requests, 1);
}

TEST(MainFrame, NewOpenAndSaveOnTheEmptyDocument) {
    const auto folder = std::filesystem::path(shelltest::ConfigHome()) / "documents";
    std::filesystem::create_directories(folder);
    const auto design = folder / "heart.dst";
    { std::ofstream(design) << "not read"; }
    const auto saved = folder / "saved";

    std::vector<platform::FileDialogRequest> requests;
    std::optional<std::string> answer;
    platform::ScopedFileDialogHook files([&](const platform::FileDialogRequest& request) {
        requests.push_back(request);
        return answer;
    });

    answer = design.string();
    Frame().RouteCommand(ID_FILE_OPEN);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].filter.substr(0, 15), "All Files (*.*)");
    EXPECT_EQ(Frame().GetTitle(), "heart.dst - Glimra Tavren");
    EXPECT_EQ(TheTessaroApp().Settings().RecentFiles().front(), design.string());

    // Save writes the empty document over the opened file, without asking.
    Frame().RouteCommand(ID_FILE_SAVE);
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(design), 0u);

    Frame().RouteCommand(ID_FILE_NEW);
    EXPECT_EQ(Frame().GetTitle(), "Untitled - Glimra Tavren");

    // The first Save of a new document asks for a name.
    answer = saved.string();
    Frame().RouteCommand(ID_FILE_SAVE);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].kind, platform::FileDialogRequest::Kind::Save);
    EXPECT_EQ(requests[1].defaultName, "Untitled");
    EXPECT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(Frame().GetTitle(), "saved - Glimra Tavren");

    // Cancelling Open changes nothing.
    answer.reset();
    Frame().RouteCommand(ID_FILE_OPEN);
    EXPECT_EQ(Frame().GetTitle(), "saved - Glimra Tavren");

    // A file that cannot be opened is reported and leaves the document alone.
    std::vector<std::string> boxes;
    ScopedMessageBoxHook messages([&](const MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return MessageBoxAnswer::Ok;
    });
    answer = (folder / "missing.dst").string();
    Frame().RouteCommand(ID_FILE_OPEN);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("missing.dst"), std::string::npos);
    EXPECT_EQ(Frame().GetTitle(), "saved - Glimra Tavren");

    Frame().RouteCommand(ID_FILE_NEW);
}

TEST(MainFrame, ReceiveThreadFailureBecomesAMessageBox) {
    std::vector<MessageBoxRequest> boxes;
    ScopedMessageBoxHook messages([&](const MessageBoxRequest& request) {
        boxes.push_back(request);
        return MessageBoxAnswer::Ok;
    });
    std::thread receiver([] { ReportCommFailure("Error while creating ThreadWatchComm, COM1"); });
    receiver.join();
    ASSERT_TRUE(shelltest::WaitUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes[0].text, "Error while creating ThreadWatchComm, COM1");
    EXPECT_EQ(boxes[0].icon, MessageBoxIcon::Error);
}

TEST(MainFrame, AboutBoxClosesWithEscape) {
    bool closed = false;
    std::vector<std::string> texts;
    ScopedModalHook hook([&](DialogBase& dialog) {
        EXPECT_EQ(dialog.GetTemplate().caption, "Glimra Tavren");
        for (const auto& control : dialog.GetTemplate().controls)
            texts.push_back(control.text);
        dialog.PressEscape();
        closed = dialog.HasEnded();
    });
    Frame().RouteCommand(ID_APP_ABOUT);
    EXPECT_TRUE(closed);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "Glimra Tavren Version 3.1.D");
}

TEST(MainView, WhatWasDrawnSurvivesToolkitRepaintsInStateZero) {
    CTessaroView& view = MainView();
    ASSERT_EQ(g_startupState, 0);
    const platform::Rgb red{255, 0, 0};
    // A late resize of the window (its layout settling on a loaded machine)
    // rightly erases the image; a round that saw one is run again.
    std::vector<std::string> failures;
    for (int round = 0; round < 5; ++round) {
        failures.clear();
        const int resizes = view.ResizeCount();
        view.Canvas().FillRect(10, 200, 50, 50, red);
        const auto expectRepaintKeepsImage = [&](const std::function<void()>& change,
                                                 const char* what) {
            const int before = view.PaintCount();
            change();
            view.Refresh(false);
            if (!shelltest::WaitForPaint(view, before))
                failures.push_back(std::string("no repaint: ") + what);
            else if (view.Canvas().Pixel(20, 210) != red)
                failures.push_back(std::string("image lost: ") + what);
        };
        // Disabling the view and blocking input make the toolkit redraw the
        // window: each redraw is waited for, and must leave the image alone.
        expectRepaintKeepsImage([&] { view.RefreshViewNow(); }, "refresh");
        expectRepaintKeepsImage([&] { platform::EnableWindow(&view, false); }, "view disabled");
        expectRepaintKeepsImage([] { platform::BlockInput(true); }, "input blocked");
        expectRepaintKeepsImage([] { platform::BlockInput(false); }, "input unblocked");
        {
            DialogRecorder dialogs;
            view.OnMachine();
            EXPECT_EQ(dialogs.opened, std::vector<int>{130});
        }
        expectRepaintKeepsImage([] {}, "after the dialog");
        expectRepaintKeepsImage(EnableViewAgain, "view enabled");
        if (view.ResizeCount() == resizes)
            break;
    }
    EXPECT_TRUE(failures.empty()) << failures.front();

    // A repaint asked for by the program (New) shows the window colour.
    Frame().RouteCommand(ID_FILE_NEW);
    ASSERT_TRUE(shelltest::WaitUntil(
        [&] { return view.Canvas().Pixel(20, 210) == platform::CanvasWindow::WindowColour(); }));
}

TEST(MainView, StateTwoBlackensTheViewAtTheNextRepaint) {
    CTessaroView& view = MainView();
    g_startupState = 2;
    view.InvalidateView();
    ASSERT_TRUE(shelltest::WaitUntil([] { return g_startupState == 0; }));
    EXPECT_EQ(view.Canvas().Pixel(view.ClientWidth() / 2, view.ClientHeight() / 2),
              platform::RGB_BLACK);
    EXPECT_EQ(view.m_plotRight, view.ClientWidth() - 120);
    EXPECT_EQ(view.m_plotBottom, 90 - view.ClientHeight());
}
