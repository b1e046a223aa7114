// What the run control tells the production record, as it happens: a run
// starts (perhaps resuming an earlier one), the machine stands (a stall or
// a colour stop) and goes on, and the run ends; between runs, whether the
// machine answers ready and whether its frame moves. Every call returns at
// once; the recording itself happens elsewhere.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using RecordClock = std::chrono::system_clock;

struct RecordedDesign {
    std::string path;
    std::string name;
    std::string contentHash; // of the move list, 16 hex digits
    std::int32_t sequins = 0;
    std::int32_t colourBlocks = 0;
};

// How a run ended, with the words the record stores.
enum class RunEnd { Completed, Aborted, LineLost, ProgramEnded };
const char* RunEndName(RunEnd how);
std::optional<RunEnd> RunEndFromName(const std::string& name);

class RunRecorder {
public:
    virtual ~RunRecorder() = default;
    // `resumedAfter`: the run goes on after that sequin of an earlier run.
    virtual void RunStarted(const RecordedDesign& design,
                            std::optional<std::int32_t> resumedAfter) = 0;
    // The machine stopped asking for moves after sequin `sequin`.
    virtual void Stalled(std::int32_t sequin) = 0;
    // The machine waits for the operator at the change to `unit`.
    virtual void ColourStop(std::int32_t sequin, std::int32_t unit) = 0;
    // The machine goes on after a stall or a colour stop.
    virtual void Resumed(std::int32_t sequin) = 0;
    virtual void Ended(RunEnd how, std::int32_t sequin) = 0;
    // Where the run stands, as often as the status bar shows it.
    virtual void Progress(std::int32_t sequin, std::int32_t total,
                          std::optional<std::int64_t> secondsLeft) {
        (void)sequin, (void)total, (void)secondsLeft;
    }
    // Outside a run: the machine answered the status query ready (its frame
    // stands) or did not answer ready (switched off, unplugged, silent).
    virtual void MachineAnswered(bool ready) { (void)ready; }
    // Outside a run: a frame movement starts, or the frame stands again.
    virtual void FrameMoving(bool moving) { (void)moving; }
};

// Tells every recorder of the list, in order.
class RunRecorders final : public RunRecorder {
public:
    void Add(RunRecorder& recorder) { m_recorders.push_back(&recorder); }
    void RunStarted(const RecordedDesign& design,
                    std::optional<std::int32_t> resumedAfter) override {
        for (RunRecorder* r : m_recorders)
            r->RunStarted(design, resumedAfter);
    }
    void Stalled(std::int32_t sequin) override {
        for (RunRecorder* r : m_recorders)
            r->Stalled(sequin);
    }
    void ColourStop(std::int32_t sequin, std::int32_t unit) override {
        for (RunRecorder* r : m_recorders)
            r->ColourStop(sequin, unit);
    }
    void Resumed(std::int32_t sequin) override {
        for (RunRecorder* r : m_recorders)
            r->Resumed(sequin);
    }
    void Ended(RunEnd how, std::int32_t sequin) override {
        for (RunRecorder* r : m_recorders)
            r->Ended(how, sequin);
    }
    void Progress(std::int32_t sequin, std::int32_t total,
                  std::optional<std::int64_t> secondsLeft) override {
        for (RunRecorder* r : m_recorders)
            r->Progress(sequin, total, secondsLeft);
    }
    void MachineAnswered(bool ready) override {
        for (RunRecorder* r : m_recorders)
            r->MachineAnswered(ready);
    }
    void FrameMoving(bool moving) override {
        for (RunRecorder* r : m_recorders)
            r->FrameMoving(moving);
    }

private:
    std::vector<RunRecorder*> m_recorders;
};

// Records nothing: the control's recorder when it is given none.
class NoRunRecorder final : public RunRecorder {
public:
    void RunStarted(const RecordedDesign&, std::optional<std::int32_t>) override {}
    void Stalled(std::int32_t) override {}
    void ColourStop(std::int32_t, std::int32_t) override {}
    void Resumed(std::int32_t) override {}
    void Ended(RunEnd, std::int32_t) override {}
};
