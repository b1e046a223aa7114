// The run control of the operator program, without a window: "Design Load"
// with its compile, the preview and run passes, the Design set-up loop and
// its actions (SEND, Machine setting, Repeat setting, Trace, Middle, Edge,
// EXIT), frame positioning and the acknowledgement wait. It talks to the
// window through RunWindow, works on the view's shared members and on the
// machine port, and keeps the real-time answer to the machine on a sender
// thread of its own (link/RunSender.h) while a run is sent.
#pragma once

#include "control/DesignSession.h"
#include "control/RunWindow.h"
#include "control/ViewMembers.h"
#include "link/MachinePort.h"
#include "run/ResumePoint.h"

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
    CRunControl(RunWindow& window, CTessaroViewMembers& view, CMachinePort& port);

    // "&Design Load": returns when the operator has closed the design.
    void OnDesignLoad();
    // "&Design Load" of a file already chosen (the command line's FILE).
    void OnDesignLoad(const std::string& path);

    // Waits for the end of a frame movement of length n. The caller empties
    // the receive queue before it asks for the movement.
    AckResult WaitForAck(std::int32_t n);
    // The communication error dialog, then the port reset.
    void OnCommError();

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

public:
    // Where a run stands, after the status bar's count: the sequin of the
    // total, the colour block and unit, and the time left once it is known.
    static std::string RunProgressText(std::int32_t sequin, std::int32_t total, int colourBlock,
                                       int unit, std::optional<std::chrono::seconds> left);

private:
    // Resuming a run that stopped early.
    void KeepResumeKey(DesignSession& session);
    void ForgetResumePoint(DesignSession& session);
    enum class ResumeAnswer { StartAgain, Resume, Cancel };
    ResumeAnswer AskToResume(DesignSession& session, RunPlan& plan);
    void MarkResumePoint(const DesignSession& session, const RunPlan& full, std::int32_t after);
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
    void ResetMachinePort();

    RunWindow& m_window;
    CTessaroViewMembers& m_view;
    CMachinePort& m_port;
    ResumeStore m_resumeStore;
    // Finished runs whose point could not be removed: not offered again
    // while the program runs.
    std::vector<ResumeKey> m_finishedRuns;
};
