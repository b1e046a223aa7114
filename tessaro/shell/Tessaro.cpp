/*
 * Starts and ends the program and carries out the commands that neither the view nor the frame
 * took. InitInstance loads the settings, makes the document, builds the frame around it and then
 * opens a file named on the command line. The application owns the document, while the frame
 * belongs to the toolkit and is held here as a bare pointer. New, Open and Save change the
 * document first and then have the frame show its new title.
 */
#include "shell/Tessaro.h"

#include "platform/window/CanvasBitmap.h"
#include "link/CommFailureReporter.h"
#include "platform/config/ConfigPaths.h"
#include "platform/window/FileOpenDialog.h"
#include "shell/MainFrm.h"
#include "platform/dialog/MessageBox.h"
#include "ProjectVersion.h"
#include "drawing/Resources.h"
#include "drawing/ShellPictures.h"
#include "document/TessaroDoc.h"
#include "shell/TessaroView.h"

#include <wx/dialog.h>
#include <wx/statbmp.h>

#include <cstdio>

CTessaroApp& TheTessaroApp() {
    // Unchecked: callable only while the toolkit's application object exists and is a CTessaroApp.
    return *static_cast<CTessaroApp*>(wxTheApp);
}

namespace {

constexpr const char* ALL_FILES_FILTER = "All Files (*.*)|*";
constexpr int ABOUT_ICON_X = 11;
constexpr int ABOUT_ICON_Y = 17;

} // namespace

// ---- About box ----

CAboutDlg::CAboutDlg() : DialogBase(MakeTemplate()) {}

DialogTemplate CAboutDlg::MakeTemplate() {
    DialogTemplate t;
    t.templateId = IDD;
    t.caption = "Glimra Tavren";
    t.titleBar = true;
    t.fontFace = "MS Sans Serif";
    t.fontPoints = 8;
    t.width = 217;
    t.height = 55;
    t.controls = {
        StaticText(ABOUT_VERSION_LINE, {40, 10, 150, 8}),
        StaticText(std::string("tessaro ") + PROJECT_VERSION_TEXT, {40, 25, 150, 8}),
    };
    return t;
}

// The program icon sits left of the texts; the box has no buttons and closes
// with Escape or the close box.
bool CAboutDlg::OnInitDialog() {
    DialogBase::OnInitDialog();
    if (wxDialog* window = GetWindow()) {
        const auto icon = DrawProgramIcon();
        const DialogBaseUnits units = GetBaseUnits();
        // The parent window owns the control and deletes it with itself. ABOUT_ICON_Y gives the
        // icon's middle, so half its height is taken off: an icon 32 pixels high starts 16 pixels
        // above that point.
        new wxStaticBitmap(window, wxID_ANY, platform::BitmapFromCanvas(*icon),
                           wxPoint(DialogUnitsToPixelsX(ABOUT_ICON_X, units),
                                   DialogUnitsToPixelsY(ABOUT_ICON_Y, units) - icon->Height() / 2));
    }
    return true;
}

// ---- Application ----

CTessaroApp::CTessaroApp()
    : m_settings(SETTINGS_KEY, LoadString(AFX_IDS_APP_TITLE), RECENT_FILE_COUNT,
                 platform::StandardSettingsPath()) {}

CTessaroApp::~CTessaroApp() = default;

bool CTessaroApp::OnInit() {
    return InitInstance();
}

int CTessaroApp::OnExit() {
    // The reporter is dropped first, so that a late failure queues no message box on an
    // application that is ending. A failed save is only reported and does not stop the exit.
    SetCommFailureReporter({});
    if (!m_settings.Save())
        std::fprintf(stderr, "tessaro: cannot write the settings file %s\n",
                     m_settings.File().c_str());
    return wxApp::OnExit();
}

bool CTessaroApp::InitInstance() {
    SetAppName(wxString::FromUTF8(LoadString(AFX_IDS_APP_TITLE)));
    SetAppDisplayName(wxString::FromUTF8(LoadString(AFX_IDS_APP_TITLE)));
    wxInitAllImageHandlers();
    m_settings.Load();

    // The receive thread's set-up failure is the program's only message box
    // of its own; it reaches the user-interface thread first.
    SetCommFailureReporter([](const std::string& message) {
        if (wxTheApp == nullptr)
            return;
        // CallAfter queues the box for the event loop of the user-interface thread and returns at
        // once. The message is captured by copy because the reference ends with this call.
        wxTheApp->CallAfter([message] {
            ShowMessageBox(
                MessageBoxRequest{message, "", MessageBoxButtons::Ok, MessageBoxIcon::Error});
        });
    });

    // The document comes before the frame, which keeps the bare pointer and reads the title from
    // it while it is being created.
    m_pDocument = std::make_unique<CTessaroDoc>();
    m_pDocument->OnNewDocument();
    m_pMainFrame = new CMainFrame(m_pDocument.get());
    if (!m_pMainFrame->CreateMainFrame()) {
        // Top-level windows go through Destroy, not delete. The pointer is cleared so that
        // GetMainFrame does not hand out a frame on its way out.
        m_pMainFrame->Destroy();
        m_pMainFrame = nullptr;
        return false;
    }
    m_pMainFrame->SetApplicationCommands([this](int command) { return OnCmdMsg(command); });
    SetTopWindow(m_pMainFrame);
    m_terminationWatch.Begin();

    // A file named on the command line is opened as the document.
    if (argc > 1 && !OpenDocumentFile(argv[1].utf8_string())) {
        // Nothing has been shown yet, so the failure goes to standard error instead of a message
        // box.
        std::fprintf(stderr, "tessaro: cannot open %s\n", argv[1].utf8_string().c_str());
        m_pMainFrame->Destroy();
        m_pMainFrame = nullptr;
        return false;
    }
    // The file is also the design to load, as the desktop opens it.
    if (argc > 1)
        m_pMainFrame->GetView()->LoadDesignWhenReady(argv[1].utf8_string());

    m_pMainFrame->Show();
    m_pMainFrame->Maximize();
    m_pMainFrame->Update();
    return true;
}

bool CTessaroApp::OnCmdMsg(int command) {
    switch (command) {
    case ID_APP_ABOUT:
        OnAppAbout();
        return true;
    case ID_FILE_NEW:
        OnFileNew();
        return true;
    case ID_FILE_OPEN:
        OnFileOpen();
        return true;
    case ID_FILE_SAVE:
        OnFileSave();
        return true;
    // RouteCommand ignores this result, so a command unknown here too simply has no effect.
    default:
        return false;
    }
}

void CTessaroApp::OnAppAbout() {
    CAboutDlg dialog;
    dialog.DoModal();
}

void CTessaroApp::OnFileNew() {
    m_pDocument->OnNewDocument();
    m_pMainFrame->UpdateFrameTitle();
    m_pMainFrame->GetView()->InvalidateView();
}

// Shows no message itself: on false, start-up writes to standard error and OnFileOpen shows a box.
// The recent files, title and view are touched only after the document has opened.
bool CTessaroApp::OpenDocumentFile(const std::string& path) {
    if (!m_pDocument->OnOpenDocument(path))
        return false;
    m_settings.AddRecentFile(path);
    m_pMainFrame->UpdateFrameTitle();
    m_pMainFrame->GetView()->InvalidateView();
    return true;
}

void CTessaroApp::OnFileOpen() {
    const auto path = platform::ChooseFileToOpen(m_pMainFrame, ALL_FILES_FILTER);
    if (!path)
        return;
    if (!OpenDocumentFile(*path))
        ShowMessageBox(MessageBoxRequest{"Cannot open the file " + *path + ".", "",
                                         MessageBoxButtons::Ok, MessageBoxIcon::Warning});
}

void CTessaroApp::OnFileSave() {
    // A document that already has a path is written there without asking. Only one without a path
    // brings up the chooser, with its title as the suggested name, and cancelling that leaves
    // everything as it was.
    std::string path = m_pDocument->GetPathName();
    if (path.empty()) {
        const auto chosen =
            platform::ChooseFileToSave(m_pMainFrame, ALL_FILES_FILTER, m_pDocument->GetTitle());
        if (!chosen)
            return;
        path = *chosen;
    }
    if (!m_pDocument->OnSaveDocument(path)) {
        ShowMessageBox(MessageBoxRequest{"Cannot write the file " + path + ".", "",
                                         MessageBoxButtons::Ok, MessageBoxIcon::Warning});
        return;
    }
    // Reached only after a successful write, so a path that failed never enters the recent files.
    m_settings.AddRecentFile(path);
    m_pMainFrame->UpdateFrameTitle();
}
