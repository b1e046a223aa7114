// The application object and the About box.
#pragma once

#include "platform/dialog/DialogBase.h"
#include "platform/window/SettingsStore.h"
#include "shell/TerminationWatch.h"

#include <wx/app.h>

#include <memory>
#include <string>

class CMainFrame;
class CTessaroDoc;

// The settings key of the toolkit's standard settings.
inline constexpr const char* SETTINGS_KEY = "Local AppWizard-Generated Applications";
inline constexpr int RECENT_FILE_COUNT = 4;

class CAboutDlg : public DialogBase {
public:
    enum { IDD = 100 };
    CAboutDlg();
    bool OnInitDialog() override;
    static DialogTemplate MakeTemplate();
};

class CTessaroApp : public wxApp {
public:
    CTessaroApp();
    ~CTessaroApp() override;

    bool OnInit() override;
    int OnExit() override;

    // Start-up: settings, document, frame and view, the command line, the
    // maximised frame. False ends the program.
    bool InitInstance();

    // The application's commands: About, New, Open, Save. True when handled.
    bool OnCmdMsg(int command);
    void OnAppAbout();
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();

    CMainFrame* GetMainFrame() const { return m_pMainFrame; }
    CTessaroDoc* GetDocument() const { return m_pDocument.get(); }
    platform::SettingsStore& Settings() { return m_settings; }

private:
    bool OpenDocumentFile(const std::string& path);

    std::unique_ptr<CTessaroDoc> m_pDocument;
    CMainFrame* m_pMainFrame = nullptr;
    platform::SettingsStore m_settings;
    CTerminationWatch m_terminationWatch;
};

// The running application object (wxTheApp).
CTessaroApp& TheTessaroApp();
