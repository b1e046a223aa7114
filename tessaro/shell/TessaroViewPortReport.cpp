// The view's port open with its report: the machine's line that cannot be
// opened, or cannot make the machine's rate, is explained where the operator
// looks (the status bar) and where a terminal or a journal keeps it.
#include "drawing/Resources.h"
#include "shell/MainFrm.h"
#include "shell/TessaroView.h"

#include <wx/toplevel.h>

#include <cstdio>

namespace {

void ReportPortOpen(CTessaroView& view, bool opened) {
    const std::string report = view.m_port.PortReport(opened);
    if (!report.empty())
        std::fprintf(stderr, "tessaro: %s\n", report.c_str());
    if (auto* frame = dynamic_cast<CMainFrame*>(wxGetTopLevelParent(&view)))
        frame->ShowPortReport(report);
}

} // namespace

void CTessaroView::OpenMachinePort() {
    ReportPortOpen(*this, m_port.OpenMachinePort());
}

void CTessaroView::ReopenMachinePort() {
    ReportPortOpen(*this, m_port.ReopenMachinePort());
}

void CTessaroView::ShowMachineState(MachineState state) {
    if (auto* frame = dynamic_cast<CMainFrame*>(wxGetTopLevelParent(this)))
        frame->ShowMachineState(MachineStateText(state));
}

void CTessaroView::ShowDesignName(const std::string& name) {
    auto* frame = dynamic_cast<CMainFrame*>(wxGetTopLevelParent(this));
    if (frame == nullptr)
        return;
    // What the load told of the design goes with it.
    if (name.empty()) {
        frame->UpdateFrameTitle();
        frame->ShowDesignNotice("");
        return;
    }
    frame->SetTitle(wxString::FromUTF8(name + " - " + GetDocString(DocString::WindowTitle)));
}
