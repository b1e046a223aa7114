#include "harness/HarnessApp.h"

#include "harness/Camera.h"
#include "harness/Harness.h"
#include "harness/Pictures.h"
#include "platform/dialog/DialogBase.h"
#include "platform/dialog/MessageBox.h"
#include "shell/MainFrm.h"
#include "shell/TessaroView.h"

#include <algorithm>
#include <cstdio>

CHarnessApp::CHarnessApp(std::filesystem::path folder, std::filesystem::path design,
                         std::vector<std::string> pictures)
    : m_folder(std::move(folder)), m_design(std::move(design)), m_pictures(std::move(pictures)) {}

bool CHarnessApp::OnInit() {
    // Nobody is there to answer a message box: it is printed and answered
    // Ok (a load answers its own, see ScriptedLoad).
    SetMessageBoxHook([](const MessageBoxRequest& request) {
        std::fprintf(stderr, "tessaro-harness: the program says: %s\n", request.text.c_str());
        return MessageBoxAnswer::Ok;
    });
    if (!CTessaroApp::OnInit())
        return false;
    // After the start-up has handed over to the main loop, as an operator's
    // first command would come.
    CallAfter([this] { TakePictures(); });
    return true;
}

int CHarnessApp::OnRun() {
    const int code = CTessaroApp::OnRun();
    return m_allTaken ? code : 1;
}

void CHarnessApp::TakePictures() {
    CMainFrame* frame = GetMainFrame();
    Camera camera(*frame, m_folder);
    Harness harness{*this, *frame, *frame->GetView(), camera, m_design};
    // A picture that fails does not stop the others: each says why.
    bool ok = camera.MakeFolder();
    const auto& pictures = Pictures();
    for (const std::string& name : m_pictures) {
        const auto picture = std::find_if(pictures.begin(), pictures.end(),
                                          [&](const Picture& p) { return p.name.name == name; });
        ok = picture != pictures.end() && picture->take(harness) && ok;
    }
    m_allTaken = ok;
    if (!ok)
        std::fprintf(stderr, "tessaro-harness: not every picture was taken into %s\n",
                     m_folder.c_str());
    // Whatever the toolkit still has queued must not open a dialog nobody
    // answers while the program winds down.
    DialogBase::SetModalHook([](DialogBase& dialog) { dialog.PressEscape(); });
    frame->Close(true);
}
