// The resume question, asked at SEND when the design has a resume point:
// "Resume after sequin N of M", "Start again from sequin 1" or "Cancel".
// Above it, what is known of the point: exact when it was written as the
// run stopped, else how many more sequins the machine may have taken.
// N starts at what the machine confirmed; "Back" / "Forward" step it by 1,
// "-10" / "+10" by ten, and it can be typed ("Show" takes the typed value,
// and so does every other button). It stays within 0..M. Answer() holds the
// choice (Escape is Cancel) and, on resume, N.
#pragma once

#include "platform/dialog/DialogBase.h"
#include "run/ResumeAnswer.h"
#include "run/ResumePoint.h"

#include <cstdint>
#include <functional>
#include <string>

class CResumeRun : public DialogBase {
public:
    enum {
        IDD = 150,
        IDC_INFO = 1101,
        IDC_RESUME_TEXT = 1102,
        IDC_BACK_10 = 1103,
        IDC_BACK = 1104,
        IDC_AFTER = 1105,
        IDC_FORWARD = 1106,
        IDC_FORWARD_10 = 1107,
        IDC_SHOW = 1108,
        IDC_RESUME = 1109,
        IDC_START_AGAIN = 1110,
        IDC_CANCEL_BUTTON = IDCANCEL,
    };
    static constexpr std::int32_t RESUME_LONG_STEP = 10;

    explicit CResumeRun(const ResumePoint& point, wxWindow* pParent = nullptr);

    // Called with N when the dialog opens and whenever N changes afterwards
    // (the window marks sequin N on the preview).
    using ResumeAfterChanged = std::function<void(std::int32_t after)>;
    void SetResumeAfterChanged(ResumeAfterChanged callback) { m_onChanged = std::move(callback); }

    std::int32_t ResumeAfter() const { return m_nAfter; }
    // The button that closed the dialog; Cancel until one did.
    const ResumeAnswer& Answer() const { return m_answer; }

    bool OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    bool OnCommand(int id) override;
    void OnCancel() override;

    // The first line: what the point says of the machine.
    static std::string InfoText(const ResumePoint& point);
    // The text of the resume line for N of M.
    static std::string ResumeText(std::int32_t after, std::int32_t count);
    static DialogTemplate MakeTemplate();

private:
    // Takes the typed N (a field that does not read as a number is put back
    // to the N before), then moves it by `step`, within 0..M.
    void MoveResumeAfter(std::int32_t step);
    void Choose(ResumeAnswer::Choice choice);

    ResumePoint m_point;
    int m_nAfter = 0;
    std::string m_strInfo;
    std::string m_strResume;
    ResumeAfterChanged m_onChanged;
    ResumeAnswer m_answer;
};
