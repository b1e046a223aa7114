// What the run control asks of the window, done with the toolkit: blocking
// operator input, keeping the screen alive, the file chooser, message boxes
// and the wait notice.
#include "shell/TessaroView.h"

#include "design/DesignReplace.h"
#include "design/KeptOriginal.h"
#include "platform/dialog/MessageBox.h"
#include "platform/window/FileOpenDialog.h"
#include "platform/window/InputBlock.h"
#include "platform/window/ScreenInfo.h"
#include "platform/window/UiRefresh.h"
#include "platform/window/WaitNotice.h"
#include "shell/MainFrm.h"

#include <wx/toplevel.h>

namespace {

MessageBoxIcon IconFor(OperatorMessageKind kind) {
    switch (kind) {
    case OperatorMessageKind::Information:
        return MessageBoxIcon::Information;
    case OperatorMessageKind::Warning:
        return MessageBoxIcon::Warning;
    case OperatorMessageKind::Error:
        break;
    }
    return MessageBoxIcon::Error;
}

// The toolkit's notice behind the run control's.
class ViewWaitNotice : public RunWaitNotice {
public:
    ViewWaitNotice(wxWindow* parent, const std::string& buttonText)
        : m_notice(parent, "tessaro", buttonText) {}
    void Show(const std::string& text) override {
        m_notice.Show(text);
        platform::YieldForUiAndInput();
    }
    bool Pressed() const override { return m_notice.Pressed(); }

private:
    platform::WaitNotice m_notice;
};

} // namespace

int CTessaroView::ScreenWidth() const {
    return platform::PrimaryScreenWidth();
}

// The view stays enabled while input is blocked: the marks must be painted.
void CTessaroView::BlockOperatorInput(bool block) {
    platform::BlockInput(block);
    platform::EnableWindow(this, true);
}

void CTessaroView::KeepScreenAlive() {
    platform::YieldForUiAndInput();
}

std::optional<std::string> CTessaroView::ChooseDesignFile(const char* filter) {
    return platform::ChooseFileToOpen(this, filter);
}

// Operator input is unblocked for the box.
void CTessaroView::ShowOperatorMessage(const std::string& text, OperatorMessageKind kind) {
    MessageBoxRequest box;
    box.text = text;
    box.icon = IconFor(kind);
    platform::BlockInput(false);
    ShowMessageBox(box);
}

bool CTessaroView::AskOperator(const std::string& question) {
    MessageBoxRequest box;
    box.text = question;
    box.buttons = MessageBoxButtons::YesNo;
    box.icon = MessageBoxIcon::Warning;
    platform::BlockInput(false);
    return ShowMessageBox(box) == MessageBoxAnswer::Yes;
}

// Once per folder a box, with the folder's path; every time the status bar,
// until the design is closed.
void CTessaroView::TellKeptOriginal(const std::string& stitchPath, const std::string& keptPath) {
    const std::string folder = FolderOf(stitchPath);
    if (m_keptOriginalFolders.FirstTimeIn(folder))
        ShowOperatorMessage(KeptOriginalFolderNotice(folder), OperatorMessageKind::Information);
    if (auto* frame = dynamic_cast<CMainFrame*>(wxGetTopLevelParent(this)))
        frame->ShowDesignNotice(KeptOriginalStatusText(stitchPath, keptPath));
}

std::unique_ptr<RunWaitNotice> CTessaroView::OpenWaitNotice(const std::string& buttonText) {
    return std::make_unique<ViewWaitNotice>(this, buttonText);
}
