#include "dialogs/ResumeRun.h"

#include "run/RunSettings.h"

#include <algorithm>
#include <cstdio>

DialogTemplate CResumeRun::MakeTemplate() {
    DialogTemplate t;
    t.templateId = IDD;
    // A title bar, so that the operator can move the question off the part
    // of the design he wants to compare with the fabric.
    t.titleBar = true;
    t.caption = "Resume the run";
    t.fontFace = "System";
    t.fontPoints = 10;
    t.width = 214;
    t.height = 122;
    // The lines of text are read-only boxes without a border, so they can
    // change while the dialog is open; the first has room for two lines.
    t.controls = {
        EditBox(IDC_INFO, {10, 6, 194, 20}, STYLE_READ_ONLY | STYLE_MULTI_LINE),
        EditBox(IDC_RESUME_TEXT, {10, 32, 140, 10}, STYLE_READ_ONLY),
        PushButton(IDC_RESUME, "Resume", {154, 28, 50, 16}),
        PushButton(IDC_BACK_10, "-10", {10, 50, 22, 14}),
        PushButton(IDC_BACK, "Back", {34, 50, 32, 14}),
        EditBox(IDC_AFTER, {68, 51, 40, 12}, STYLE_RIGHT_ALIGNED | STYLE_BORDERED),
        PushButton(IDC_FORWARD, "Forward", {110, 50, 36, 14}),
        PushButton(IDC_FORWARD_10, "+10", {148, 50, 22, 14}),
        PushButton(IDC_SHOW, "Show", {174, 50, 30, 14}, STYLE_DEFAULT),
        PushButton(IDC_START_AGAIN, "Start again from sequin 1", {10, 74, 194, 16}),
        PushButton(IDC_CANCEL_BUTTON, "Cancel", {134, 98, 70, 16}),
    };
    return t;
}

CResumeRun::CResumeRun(const ResumePoint& point, wxWindow* pParent)
    : DialogBase(MakeTemplate(), pParent), m_point(point), m_nAfter(point.ProposedResumeAfter()) {
    m_strInfo = InfoText(point);
    m_strResume = ResumeText(m_nAfter, std::max(point.sequinCount, 0));
}

std::string CResumeRun::InfoText(const ResumePoint& point) {
    const std::int32_t count = std::max(point.sequinCount, 0);
    const std::int32_t uncertain = point.Exact() ? 0 : point.UncertainSequins();
    char text[200];
    if (uncertain > 0)
        // Written between two writes of a run that then died: the machine
        // may have taken more than the file knows.
        std::snprintf(text, sizeof text,
                      "The machine took at least %ld; up to %ld more may have gone out: check "
                      "the last sequins on the fabric",
                      static_cast<long>(point.ProposedResumeAfter()), static_cast<long>(uncertain));
    else if (point.lastSent > count)
        std::snprintf(text, sizeof text,
                      "All %ld sequins and the end went out; the machine took %ld.",
                      static_cast<long>(count), static_cast<long>(point.lastConfirmed));
    else
        std::snprintf(text, sizeof text, "Sent up to sequin %ld; the machine took %ld.",
                      static_cast<long>(point.lastSent), static_cast<long>(point.lastConfirmed));
    return text;
}

std::string CResumeRun::ResumeText(std::int32_t after, std::int32_t count) {
    return "Resume after sequin " + std::to_string(after) + " of " + std::to_string(count);
}

bool CResumeRun::OnInitDialog() {
    DialogBase::OnInitDialog();
    // The first report of N comes from here and not from the constructor, because the callback can
    // only be set on a finished object. Set it before the dialog opens, or this report is lost.
    if (m_onChanged)
        m_onChanged(m_nAfter);
    return true;
}

void CResumeRun::DoDataExchange(DataExchange& dx) {
    // N is read by MoveResumeAfter, which puts back a field that is no
    // number instead of refusing it with a message.
    if (!dx.IsSaving())
        dx.Text(IDC_AFTER, m_nAfter);
    dx.Text(IDC_INFO, m_strInfo);
    dx.Text(IDC_RESUME_TEXT, m_strResume);
}

void CResumeRun::MoveResumeAfter(std::int32_t step) {
    // Remembered before the typed value is taken, so typing a new N and pressing "Show" is
    // reported although the step is 0.
    const std::int32_t before = m_nAfter;
    int typed = 0;
    if (ParseDialogInteger(GetControlText(IDC_AFTER), typed))
        m_nAfter = typed;
    const std::int32_t count = std::max(m_point.sequinCount, 0);
    // Added in 64 bits, since a typed number near the 32-bit limit plus 10 would overflow before
    // it could be clamped.
    const std::int64_t moved = static_cast<std::int64_t>(m_nAfter) + step;
    // With 25 sequins, 20 + 10 gives 25 and 3 - 10 gives 0. The clamp needs a count that is not
    // negative, which the line above ensures.
    m_nAfter = static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, 0, count));
    m_strResume = ResumeText(m_nAfter, count);
    // Refreshed even when N is unchanged, so that unreadable or out-of-range text in the field is
    // replaced by the N in force.
    UpdateData(false);
    if (m_nAfter != before && m_onChanged)
        m_onChanged(m_nAfter);
}

bool CResumeRun::OnCommand(int id) {
    switch (id) {
    case IDC_BACK_10:
        MoveResumeAfter(-RESUME_LONG_STEP);
        return true;
    case IDC_BACK:
        MoveResumeAfter(-1);
        return true;
    case IDC_FORWARD:
        MoveResumeAfter(1);
        return true;
    case IDC_FORWARD_10:
        MoveResumeAfter(RESUME_LONG_STEP);
        return true;
    case IDC_SHOW:
        MoveResumeAfter(0);
        return true;
    case IDC_RESUME:
        // What was typed last counts, as the line now shows it.
        MoveResumeAfter(0);
        Choose(ResumeAnswer::Choice::Resume);
        return true;
    case IDC_START_AGAIN:
        Choose(ResumeAnswer::Choice::StartAgain);
        return true;
    default:
        return DialogBase::OnCommand(id);
    }
}

void CResumeRun::Choose(ResumeAnswer::Choice choice) {
    m_answer.choice = choice;
    m_answer.after = choice == ResumeAnswer::Choice::Resume ? m_nAfter : 0;
    EndDialog(choice == ResumeAnswer::Choice::Cancel ? IDCANCEL : IDOK);
}

void CResumeRun::OnCancel() {
    Choose(ResumeAnswer::Choice::Cancel);
}
