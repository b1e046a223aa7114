// A window for the run control without a display: an image of its own, the
// marks drawn into it as the view draws them, and every dialog, message box,
// file chooser and wait notice answered by the test's script. The set-up and
// stop dialogs store their button's code as a run setting, as the real ones
// do, and answer with it, so a scripted answer sets the value the dialog
// would have set.
#pragma once

#include "control/RunWindow.h"
#include "design/KeptOriginal.h"
#include "drawing/SequinDrawing.h"
#include "link/MachinePort.h"
#include "run/RunSettings.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace controltest {

enum class Dialog { Setup, Preferences, Repeat, WorkEnd, CommError };

class TestRunWindow : public RunWindow {
public:
    explicit TestRunWindow(CMachinePort& port);

    // Queues what the next dialog of that kind does. A dialog with nothing
    // queued ends the work: EXIT for the set-up and end-of-transfer dialogs,
    // OK (nothing changed) for the others.
    TestRunWindow& On(Dialog kind, std::function<void()> action);
    // The set-up dialog's button.
    TestRunWindow& Setup(std::int32_t action);
    // The file the file chooser picks (empty: cancelled).
    std::string chosenFile;
    // Presses the wait notice's button the first time it is shown.
    bool abortOnNotice = false;

    std::vector<Dialog> shown;
    std::vector<std::string> messages;
    // What each opening of the set-up dialog said of "Repeat setting".
    std::vector<std::string> repeatRefusals;
    std::vector<std::string> notices;
    std::vector<std::string> statusTexts;
    std::vector<std::string> commErrorTexts;
    int filesChosen = 0;
    int portOpens = 0;
    int Count(Dialog kind) const;

    platform::ViewCanvas& ViewImage() override { return m_image; }
    int ClientWidth() const override { return m_image.Width(); }
    int ClientHeight() const override { return m_image.Height(); }
    int ScreenWidth() const override { return m_image.Width(); }
    MarkBounds DrawSequin(const SequinMark& mark) override;
    void RefreshViewNow() override {
        if (onRefreshNow)
            onRefreshNow(m_image);
    }
    // Called at each full refresh with the image as it is then.
    std::function<void(const platform::ViewCanvas&)> onRefreshNow;
    void RefreshViewThrottled() override {}
    void RefreshDrawnMarks() override {}
    void RequestRepaint() override {}
    void SetStatusBarText(const std::string& text) override { statusTexts.push_back(text); }
    void BlockOperatorInput(bool) override {}
    void KeepScreenAlive() override {
        ++keepAlives;
        if (notices.empty())
            ++keepAlivesBeforeNotice;
    }
    // The window was let handle its events, in all and before a notice came.
    int keepAlives = 0;
    int keepAlivesBeforeNotice = 0;
    SetupAction OnDesignSetup(const std::string& repeatRefusal) override {
        repeatRefusals.push_back(repeatRefusal);
        Answer(Dialog::Setup);
        return static_cast<SetupAction>(g_setupAction);
    }
    void OnMachine() override { Answer(Dialog::Preferences); }
    void OnRepeat() override { Answer(Dialog::Repeat); }
    StopChoice ShowWorkEnd() override {
        Answer(Dialog::WorkEnd);
        return static_cast<StopChoice>(g_stopChoice);
    }
    StopChoice ShowCommErrorDialog(const CommErrorReport& report) override;
    // The resume question: `onResume` answers it; without one the operator
    // starts again from sequin 1.
    ResumeAnswer AskResume(const ResumePoint& point, const MarkResumeAfter& markAfter) override {
        resumePoints.push_back(point);
        resumeMarks.push_back(markAfter(point.ProposedResumeAfter()));
        if (onResume)
            return onResume(point,
                            [&](std::int32_t after) { resumeMarks.push_back(markAfter(after)); });
        return {ResumeAnswer::Choice::StartAgain, 0};
    }
    std::function<ResumeAnswer(const ResumePoint&, const std::function<void(std::int32_t)>&)>
        onResume;
    // What the question's marks covered, one per call of `markAfter`.
    std::vector<MarkBounds> resumeMarks;
    std::vector<ResumePoint> resumePoints;
    std::optional<std::string> ChooseDesignFile(const char* filter) override;
    void ShowOperatorMessage(const std::string& text, OperatorMessageKind kind) override;
    // Counted among the messages: the operator is told where it is kept.
    void TellKeptOriginal(const std::string& stitchPath, const std::string& keptPath) override {
        messages.push_back(KeptOriginalStatusText(stitchPath, keptPath));
    }
    // Questions are answered from `answers` in order; No when it is empty.
    bool AskOperator(const std::string& question) override {
        questions.push_back(question);
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<bool> answers;
    // Called with each message box's text once it is recorded.
    std::function<void(const std::string&)> onMessage;
    std::vector<std::string> questions;
    std::unique_ptr<RunWaitNotice> OpenWaitNotice(const std::string& buttonText) override;
    bool MachineIsReady() const override { return machineReady; }
    // What the start-up check found.
    bool machineReady = true;
    void ReopenMachinePort() override;
    void ShowMachineState(MachineState state) override { machineStates.push_back(state); }
    void ShowDesignName(const std::string& name) override { designNames.push_back(name); }
    std::vector<std::string> designNames;
    std::vector<MachineState> machineStates;

    std::vector<std::string> filters;

private:
    void Answer(Dialog kind);

    CMachinePort& m_port;
    platform::ViewCanvas m_image;
    std::deque<std::function<void()>> m_queues[5];
};

} // namespace controltest
