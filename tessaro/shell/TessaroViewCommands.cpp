// The machine commands of the view: the dialog launchers, Initialize and
// Display Setting.
#include "shell/TessaroView.h"

#include "dialogs/CommunicatorERROR.h"
#include "platform/config/ConfigPaths.h"
#include "dialogs/Designed_INIT.h"
#include "platform/window/InputBlock.h"
#include "link/LinkTiming.h"
#include "link/MachineProtocol.h"
#include "link/MachineStatus.h"
#include "dialogs/ModalCal.h"
#include "dialogs/MonitorSettingsFile.h"
#include "dialogs/OffsetSet.h"
#include "dialogs/RepeatSet.h"
#include "dialogs/ResumeRun.h"
#include "drawing/Resources.h"
#include "run/RunSettings.h"
#include "drawing/StartupScreen.h"
#include "dialogs/WorkEND.h"

#include <wx/toplevel.h>

#include <cstdio>
#include <thread>

bool CTessaroView::HandlesCommand(int command) {
    switch (command) {
    case ID_DESIGN_LOAD:
    case ID_MACHINE:
    case ID_REPEAT:
    case ID_INITIALIZE:
    case ID_MACHINE_LINE:
    case ID_DISPLAY_SETTING:
    case ID_COMM_ERROR:
    case ID_DESIGN_SETUP:
        return true;
    default:
        return false;
    }
}

bool CTessaroView::OnCmdMsg(int command) {
    switch (command) {
    case ID_DESIGN_LOAD:
        OnDesignLoad();
        return true;
    case ID_MACHINE:
        OnMachine();
        return true;
    case ID_REPEAT:
        OnRepeat();
        return true;
    case ID_INITIALIZE:
        OnInitialize();
        return true;
    case ID_MACHINE_LINE:
        OnMachineLine();
        return true;
    case ID_DISPLAY_SETTING:
        OnDisplaySetting();
        return true;
    case ID_COMM_ERROR:
        OnCommError();
        return true;
    case ID_DESIGN_SETUP:
        OnDesignSetup();
        return true;
    default:
        return false;
    }
}

// A run may hold operator input blocked; the dialog must be usable all the
// same. The view stays disabled after the dialog: the run enables it again
// the next time it blocks input.
void CTessaroView::PrepareForDialog() {
    platform::BlockInput(false);
    platform::EnableWindow(this, false);
}

void CTessaroView::OnMachine() {
    PrepareForDialog();
    CModalCal dialog;
    dialog.DoModal();
}

void CTessaroView::OnRepeat() {
    PrepareForDialog();
    CRepeatSet dialog;
    dialog.DoModal();
}

// The set-up and stop dialogs store their button's code as a run setting;
// the launchers answer with it.
SetupAction CTessaroView::OnDesignSetup(const std::string& repeatRefusal) {
    PrepareForDialog();
    CDesigned_INIT dialog(repeatRefusal);
    dialog.DoModal();
    return static_cast<SetupAction>(g_setupAction);
}

// The question asks the operator to compare the marked sequin with the
// fabric, so it never stands on the mark: it moves beside it when N moves
// the mark under it.
ResumeAnswer CTessaroView::AskResume(const ResumePoint& point, const MarkResumeAfter& markAfter) {
    PrepareForDialog();
    CResumeRun dialog(point, wxGetTopLevelParent(this));
    dialog.SetResumeAfterChanged([&](std::int32_t after) {
        const MarkBounds mark = markAfter(after);
        if (mark.Empty())
            return;
        const wxPoint corner = ClientToScreen(wxPoint(mark.left, mark.top));
        dialog.KeepClearOf(
            {corner.x, corner.y, mark.right - mark.left + 1, mark.bottom - mark.top + 1});
    });
    dialog.DoModal();
    return dialog.Answer();
}

StopChoice CTessaroView::ShowWorkEnd() {
    PrepareForDialog();
    CWorkEND dialog;
    dialog.DoModal();
    return static_cast<StopChoice>(g_stopChoice);
}

// The dialog alone; the run control resets the port after it. The dialog
// shows the values it finds in the run settings when it is made.
StopChoice CTessaroView::ShowCommErrorDialog(const CommErrorReport& report) {
    PrepareForDialog();
    g_commErrorCode = report.code;
    g_commErrorLine1 = report.line1;
    g_commErrorLine2 = report.line2;
    CCommunicatorERROR dialog;
    dialog.DoModal();
    return static_cast<StopChoice>(g_stopChoice);
}

void CTessaroView::OnInitialize() {
    {
        platform::DrawingContext dc(Canvas());
        const int width = ClientWidth();
        dc.SetHighMetricMapping();
        dc.SelectSolidBrush(platform::RGB_BLACK);

        ReopenMachinePort();
        std::this_thread::sleep_for(PORT_RESET_PAUSE);

        // Here the queue is cleared before the query, and the reply has 10 ms.
        m_reply = QueryMachineStatus(m_port, STATUS_PAUSE_INITIALIZE);
        ShowMachineState(MachineStateFromReply(m_reply));
        m_recorders.MachineAnswered(m_reply == RPL_READY);

        // A report never lands on the size texts a preview left there.
        if (m_reply != RPL_READY)
            dc.Rectangle(0, 0, width * CLEAR_UNITS_PER_PIXEL, INITIALIZE_CLEAR_DEPTH);
        if (m_reply == RPL_PROGRAM_MISMATCH) {
            ShowMismatchReport(dc);
        } else if (m_reply == RPL_READY) {
            m_bMachineReady = 1;
            g_startupState = 0;
            dc.Rectangle(0, 0, width * CLEAR_UNITS_PER_PIXEL, INITIALIZE_CLEAR_DEPTH);
        } else {
            ShowNotConnectedReport(dc);
            m_bMachineReady = 0;
        }
    }
    // Shown once the command returns; no events are handled in between.
    Present();
}

// No input unblocking and no view disabling here. The file is rewritten
// whichever button closed the dialog.
void CTessaroView::OnDisplaySetting() {
    COffsetSet dialog;
    dialog.DoModal();
    const auto path = platform::MonitorSettingsPath();
    if (!platform::EnsureFolderOf(path) || !WriteMonitorSettingsFile(path, g_monitorType))
        std::fprintf(stderr, "tessaro: cannot write the monitor settings file %s\n", path.c_str());
}
