// The run control of the operator program, without a window: "Design Load"
// with its compile, the preview and run passes, the Design set-up loop and
// its actions (SEND, Machine setting, Repeat setting, Trace, Middle, Edge,
// EXIT), frame positioning and the acknowledgement wait. It talks to the
// window through RunWindow and to the machine through the port; while a run
// is sent, the port's receive thread answers the machine (link/RunSender.h).
// It is the one home of a run's state: the plot frame, position and scale,
// the current mark, the count and the last reply, under the names the
// design drawing gives them.
#pragma once

#include "control/DesignSession.h"
#include "control/RunWindow.h"
#include "link/MachinePort.h"
#include "link/RunSender.h"
#include "record/RunRecorder.h"
#include "run/ResumePoint.h"
#include "run/RunProgress.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The result of the acknowledgement wait.
enum class AckResult {
    Done,    // RPL_MOVE_DONE
    Stopped, // RPL_STOPPED, or no answer within the budget (reported)
};

class CRunControl {
public:
    // `recorder` hears of every run sent to the machine; none: nothing is recorded.
    CRunControl(RunWindow& window, CMachinePort& port, RunRecorder* recorder = nullptr);

    // "&Design Load": returns when the operator has closed the design.
    void OnDesignLoad();
    // "&Design Load" of a file already chosen (the command line's FILE).
    void OnDesignLoad(const std::string& path);

    // Waits for the end of a frame movement of length n. The caller empties
    // the receive queue before it asks for the movement.
    AckResult WaitForAck(std::int32_t n);
    // The communication error dialog, then the port reset.
    void OnCommError();

    // Sequins drawn (a preview) or sent (a run) by the last pass so far.
    std::int32_t StitchCount() const { return m_stitchCount; }

    // The filter of the Design Load file dialog.
    static constexpr const char* DESIGN_FILE_FILTER =
        "Glimra Designed File (*.dst,*.dsb)|*.dst;*.dsb|All Files(*.*)|*.*||";

private:
    enum class PassEnd { Preview, RunAgain, Close, Aborted, Failed };

    // Loading.
    void LoadDesign(const std::optional<std::string>& given);
    void BlackenView();
    bool LoadDesignFile(DesignSession& session);
    bool ReadLoadedDesign(DesignSession& session);
    void ShowDesignError(const std::string& path, const std::string& what);

    // The pass loop and the set-up loop.
    void RunDesignLoop(DesignSession& session);
    bool StartRun(DesignSession& session);
    bool ApplyMachineSetting(DesignSession& session);
    static std::string RepeatRefusal(const DesignSession& session);
    bool ApplyRepeatSetting(DesignSession& session);
    bool RewriteHeader(DesignSession& session, int lastSlot);
    void CloseDesign(DesignSession& session);

    // Passes.
    void FitPlot();
    void ResetPassSettings();
    PassEnd RunPreviewPass(DesignSession& session);
    PassEnd RunMachinePass(DesignSession& session);
    PassEnd SimulateRun(DesignSession& session);
    PassEnd SendRun(DesignSession& session);
    PassEnd EndOfTransfer(DesignSession& session);
    void MarkRunStart();
    void MarkSentMove(std::int32_t dx, std::int32_t dy);
    std::string RunStatusText() const;
    // The machine stands at the unit change `last` until the operator starts
    // it again (Colour-Stop is on).
    static bool IsColourStop(const PassStep* last);

    // The production record's view of a run (control/RunRecording.cpp).
    void RecordRunStart(const DesignSession& session, std::int32_t sequinCount);
    // The machine stands after `last` (a colour change: a colour stop).
    void RecordStand(const PassStep* last, std::int32_t sequin);
    static RunEnd RecordedEnd(RunSender::Outcome outcome, bool signalled);
    static std::optional<std::int64_t> RecordedTimeLeft(const RunProgress& progress,
                                                        std::chrono::steady_clock::time_point now);

    // Resuming a run that stopped early.
    void KeepResumeKey(DesignSession& session);
    void ForgetResumePoint(DesignSession& session);
    enum class ResumeDecision { StartAgain, Resume, Cancel };
    ResumeDecision AskToResume(DesignSession& session, RunOutline& plan);
    MarkBounds MarkResumePoint(const DesignSession& session, std::int32_t after);
    // A run's end: a finished run's point is removed, a stopped one's kept
    // as exact for `why`; the operator is told once when the disk refuses.
    void KeepRunEnd(const DesignSession& session, ResumeWriter& writer, bool finished,
                    ResumeStop why);
    bool IsFinishedRun(const ResumeKey& key) const;

    // Frame movements outside a run.
    // `where`: "middle" or "edge", for the status bar.
    void PositionFrame(std::int32_t offsetX, std::int32_t offsetY, const char* where);
    void TraceDesign(const DesignSession& session);
    bool SendFrameMove(std::int32_t dx, std::int32_t dy);

    // The machine line.
    void ReportLostLine();
    // The line went while a run was sent, after sequin `sequin` of `total`.
    void ReportLineLostInRun(const DesignSession& session, std::int32_t sequin, std::int32_t total);
    void ResetMachinePort();

    // A mark where the plot position is now, in the current colour and size.
    SequinMark MarkHere() const;

    RunWindow& m_window;
    CMachinePort& m_port;
    NoRunRecorder m_noRecorder;
    RunRecorder& m_recorder;
    ResumeStore m_resumeStore;
    // Finished runs whose point could not be removed: not offered again
    // while the program runs.
    std::vector<ResumeKey> m_finishedRuns;

    // The plot frame, placed at each load from the client size.
    std::int32_t m_plotLeft = 0;
    std::int32_t m_plotRight = 0;
    std::int32_t m_plotTop = 0;
    std::int32_t m_plotBottom = 0;
    // The design's extents and where the plot stands, at what scale.
    std::int32_t m_plotMinX = 0;
    std::int32_t m_plotMaxX = 0;
    std::int32_t m_plotMinY = 0;
    std::int32_t m_plotMaxY = 0;
    double m_plotX = 0.0;
    double m_plotY = 0.0;
    double m_plotScale = 0.0;
    // The last mark drawn.
    std::int32_t m_markX = 0;
    std::int32_t m_markY = 0;
    platform::Rgb m_markColor{0, 0, 0};
    int m_bStartMarked = 0;
    std::int32_t m_stitchCount = 0;
    // The last byte taken from the machine.
    std::uint8_t m_reply = 0;
    // The set-up dialog's last answer: the acknowledgement wait's budget
    // depends on it, and a positioning sets it back to EXIT.
    SetupAction m_setupAction = SetupAction::Exit;
    // What the communication error dialog shows next.
    CommErrorReport m_commError;
    // The operator stopped waiting for a frame movement: until the machine
    // reports it done or ready, it may still be moving.
    bool m_frameMayBeMoving = false;
};
